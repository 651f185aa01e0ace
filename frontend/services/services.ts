// Every service of the interface, made from one platform object.
import type { CommandInvoker, Platform } from "../platform";
import type { AccountClientOptions } from "./account/account_client";
import { lazyAccountClient, type AccountService } from "./account/lazy_account";
import { createAppShellService, type AppShellService } from "./app_shell";
import { createEditorShellService, type EditorShellService } from "./editor_shell";
import { createCommandInvoker } from "./native_commands";
import { createPreferences, type Preferences } from "./storage/preferences";
import { createUserScope, DesktopStorageService, type UserScope } from "./storage/storage_service";
import { UNSET_SETTINGS, type AppSettings } from "./settings/app_settings";
import { createSubtitleStores, trackMediaLookup, type SubtitleStores } from "./subtitle_stores";
import {
  createBackendJobService,
  createSubtitleService,
  type BackendJobService,
  type SubtitleService,
} from "./subtitles";
import type { OpenSubtitleProject } from "./subtitles/subtitle_context";

export interface Services {
  /** The program's commands, typed by name. */
  commands: CommandInvoker;
  appShell: AppShellService;
  /** The window and dialogs as the editor screens need them. */
  editorShell: EditorShellService;
  storage: DesktopStorageService;
  userScope: UserScope;
  preferences: Preferences;
  /** The addresses of the account service, the backend and the website. */
  settings: AppSettings;
  /** The one client of the hosted account service, made on first use; its library loads on its first call. */
  readonly account: AccountService;
  /** The persisted subtitle stores (jobs, line settings, styles), made on first use. */
  readonly subtitleStores: SubtitleStores;
  /** The maker's backend, with the account session's token. */
  backendJobs: BackendJobService;
  /** The subtitle pipeline, made on first use. */
  readonly subtitles: SubtitleService;
  /** What the application hands the pipeline (the open editor, its media, the library's reload); set by `createAppServices`. */
  openProject?: OpenSubtitleProject;
  /** Calls `listener` after every failed backend request; returns the removal. */
  onBackendFailure(listener: () => void): () => void;
}

export interface ServicesOptions {
  /** As read from /settings.json at start; addresses that lead nowhere when absent. */
  settings?: AppSettings;
  account?: AccountClientOptions;
}

const BACKEND_COMMANDS: ReadonlySet<string> = new Set(["backend_json_request", "post_backend_form_data"]);

export function createServices(platform: Platform, options: ServicesOptions = {}): Services {
  const backendFailureListeners = new Set<() => void>();
  const native = createCommandInvoker(platform);
  // A failed backend request may mean the account's session was refused; the
  // sign-in side checks (the reply's status does not reach the interface).
  const commands: CommandInvoker = (command, ...args) => {
    const reply = native(command, ...args);
    if (BACKEND_COMMANDS.has(command)) reply.catch(() => backendFailureListeners.forEach((l) => l()));
    return reply;
  };
  const settings = options.settings ?? UNSET_SETTINGS;
  const nativeScope = createUserScope(commands);
  let account: AccountService | undefined;
  let subtitleStores: SubtitleStores | undefined;
  let subtitles: SubtitleService | undefined;
  const services: Services = {
    settings,
    get account() {
      account ??= lazyAccountClient(settings, options.account);
      return account;
    },
    commands,
    onBackendFailure(listener) {
      backendFailureListeners.add(listener);
      return () => void backendFailureListeners.delete(listener);
    },
    appShell: createAppShellService(platform),
    editorShell: createEditorShellService(platform),
    storage: new DesktopStorageService(commands, (path) => platform.convertFileSrc(path)),
    userScope: {
      ...nativeScope,
      // What the interface keeps per user follows the native side's current user.
      setCurrentUser: async (userId) => {
        await nativeScope.setCurrentUser(userId);
        await services.subtitleStores.jobs.setUser(userId);
      },
      clearCurrentUser: async () => {
        await nativeScope.clearCurrentUser();
        // The stores forget the user at once; no need to wait for a read still on its way.
        void services.subtitleStores.jobs.setUser(null);
      },
    },
    preferences: createPreferences(commands),
    get subtitleStores() {
      subtitleStores ??= createSubtitleStores(services.preferences, async (projectId) => {
        return (await commands("load_project_record", { projectId })) !== null;
      });
      return subtitleStores;
    },
    backendJobs: createBackendJobService(commands, () => settings.backendUrl, {
      getSession: () => services.account.getSession(),
    }),
    get subtitles() {
      subtitles ??= createSubtitleService({
        commands,
        backend: services.backendJobs,
        stores: services.subtitleStores,
        storage: services.storage,
        account: { followJob: (...args) => services.account.followJob(...args) },
        editor: () => services.openProject?.editor ?? null,
        // The open project's media manager, whichever it is when asked.
        media: {
          updateAssetSubtitle: (id, patch) => services.openProject?.media?.updateAssetSubtitle(id, patch),
          getAssets: () => services.openProject?.media?.getAssets() ?? [],
          onAssetRelinked: (callback) => services.openProject?.media?.onAssetRelinked(callback) ?? (() => {}),
        },
        reloadLibrary: () => services.openProject?.reloadLibrary?.(),
        onUsage: (usage) => services.openProject?.onUsage?.(usage),
      });
      return subtitles;
    },
  };
  // Every load path migrates stored records with the mappings at hand.
  services.storage.trackMediaLookup = () => trackMediaLookup(services.subtitleStores.jobs);
  return services;
}
