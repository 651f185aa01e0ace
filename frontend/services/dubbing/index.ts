// Dub take generation, made from the services it stands on: the backend's
// dubbing calls, the account service's job notifications and the native
// store of take audio.
import type { CommandInvoker } from "../../platform/commands";
import type { AccountClient } from "../account/account_client";
import type { BackendJobService } from "../subtitles/backend_jobs";
import { TakeGeneration, type TakeGenerationDeps } from "./take_generation";

export { runDubbingJob, waitForDubbingJob, type StoredSegment, type DubbingJobStatus } from "./dubbing_job";
export {
  TakeGeneration,
  GENERATION_FAILED,
  type GenerationTake,
  type GenerationTarget,
  type GenerationEditor,
} from "./take_generation";

export interface DubVoice {
  voiceId: string;
  name: string;
  tone?: string;
}

export interface DubbingServiceSetup extends Omit<TakeGenerationDeps, "backend" | "followJob" | "saveAudio"> {
  commands: CommandInvoker;
  backend: BackendJobService;
  account: Pick<AccountClient, "followJob">;
}

export interface DubbingService {
  generation: TakeGeneration;
  /** The backend's voices (`GET /dubbing/voices`). */
  listVoices(): Promise<DubVoice[]>;
}

export function createDubbingService(setup: DubbingServiceSetup): DubbingService {
  const { commands, backend, account, ...rest } = setup;
  const generation = new TakeGeneration({
    ...rest,
    backend,
    followJob: (jobId, onChange, onStatus) => account.followJob("dubbing_jobs", jobId, onChange, onStatus),
    saveAudio: (args) => commands("save_dubbing_audio", args),
  });
  return {
    generation,
    listVoices: async () => (await backend.getDubbingVoices()).voices,
  };
}
