// The subtitle pipeline, made from the services it stands on.
import type { CommandInvoker } from "../../platform/commands";
import type { AccountClient } from "../account/account_client";
import type { SubtitleStores } from "../subtitle_stores";
import type { DesktopStorageService } from "../storage/storage_service";
import { BackendJobService } from "./backend_jobs";
import type { SubtitleDeps } from "./subtitle_context";
import { SubtitleService } from "./subtitle_service";

export { BackendJobService, NOT_AUTHENTICATED } from "./backend_jobs";
export { SubtitleService } from "./subtitle_service";
export { PartialTranslationError } from "./translation/translate_track";
export { projectTranslationLanguages, MAX_CACHED_TRANSLATION_LANGUAGES } from "./translation/translation_cache";
export { subtitleOptionsHash } from "./subtitle_generation";
export type { GenerationPhase, GenerationProgress, SubtitleGenerationInput } from "./subtitle_generation";

/** The job service with the account session's token and the backend address from the settings. */
export function createBackendJobService(
  commands: CommandInvoker,
  backendUrl: () => string,
  account: Pick<AccountClient, "getSession">,
): BackendJobService {
  return new BackendJobService({
    commands,
    baseUrl: backendUrl,
    accessToken: async () => (await account.getSession())?.access_token ?? null,
  });
}

export interface SubtitleServiceSetup extends Omit<
  SubtitleDeps,
  "backend" | "jobs" | "segmentation" | "style" | "storage" | "followJob"
> {
  backend: BackendJobService;
  stores: SubtitleStores;
  storage: DesktopStorageService;
  account: Pick<AccountClient, "followJob">;
}

export function createSubtitleService(setup: SubtitleServiceSetup): SubtitleService {
  const { stores, storage, account, ...rest } = setup;
  return new SubtitleService({
    ...rest,
    jobs: stores.jobs,
    segmentation: stores.segmentation,
    style: stores.style,
    storage: {
      loadProject: (id) => storage.loadProject(id),
      saveProject: (project) => storage.saveProject(project),
      loadMediaAsset: (projectId, id) => storage.loadMediaAsset(projectId, id),
      saveMediaAsset: (projectId, asset) => storage.saveMediaAsset(projectId, asset),
    },
    followJob: (jobId, onChange, onStatus) => account.followJob("subtitle_jobs", jobId, onChange, onStatus),
  });
}
