// The signed-in application's services, made once the account client exists:
// sign-in, the project library, folders, creation, updates and the editor core.
import type { EditorCore } from "../editor_core/editor_core";
import type { Platform } from "../platform";
import type { AccountPort } from "./account/auth_service";
import { AuthService } from "./account/auth_service";
import { unavailableAccount } from "./account/unavailable_account";
import { createAuthPreferences, type AuthPreferences } from "./account/auth_preferences";
import { createAuthStore, type AuthStore } from "./account/auth_store";
import { createDubbingService, type DubbingService } from "./dubbing";
import { createEditorPort, createMediaGateway } from "./editor_port";
import { CreationQueue, type SubtitleGenerator } from "./library/creation_queue";
import { fileFromPath } from "./library/file_objects";
import { FolderManager } from "./library/folder_manager";
import { VIEW_MODE_PERSISTED, viewModeCreator, type ViewModeState } from "./library/library_view";
import { importMediaFiles } from "./library/media_import";
import { createProjectsFromFiles } from "./library/project_creation";
import { ProjectLibrary } from "./library/project_library";
import { createProjectStatusStore, type ProjectStatusStore } from "./library/project_status_store";
import { MediaManager, resolveNewMediaAsset } from "./media/media_manager";
import { renderProjectThumbnail } from "./project_thumbnail";
import { createSoundPlayer } from "./sound_effects";
import { loadEditorServices } from "./index";
import type { Services } from "./services";
import type { AppSettings } from "./settings/app_settings";
import type { MediaAsset } from "./storage/media_storage";
import { createPersistedStore, type PersistedStore } from "./storage/persisted_store";
import type { Project } from "./storage/project_types";
import { trackMapGateway, type SubtitleStores } from "./subtitle_stores";
import { linkSubtitlesToSession } from "./subtitles/session_link";
import { createUpdateStore, UpdateService, type Release } from "./update/update_service";
import { WaveformManager } from "./waveform_manager";

export interface Toaster {
  error(title: string, description?: string): void;
  success(title: string, description?: string): void;
  /** Closes every toast shown (on a user change). */
  dismissAll?(): void;
}

export interface AppServices {
  /** The platform-level services these are made over. */
  services: Services;
  settings: AppSettings;
  authStore: AuthStore;
  authPreferences: AuthPreferences;
  auth: AuthService;
  library: ProjectLibrary;
  folders: FolderManager;
  media: MediaManager;
  statuses: ProjectStatusStore;
  viewMode: PersistedStore<ViewModeState>;
  subtitleStores: SubtitleStores;
  queue: CreationQueue;
  updates: UpdateService;
  /** The one waveform manager: creation and the editor share its queue (one build at a time). */
  waveforms: WaveformManager;
  /** Dub take generation and the backend's voices, one for the program's life. */
  dubbing: DubbingService;
  /** The editor core, configured over these services; its code loads on first use. */
  core(): Promise<EditorCore>;
  /** Asks the subtitle pipeline again for a project's failed translation groups. */
  retryTranslation(projectId: string): Promise<void>;
  createProjects(
    files: File[],
    sourceLanguage: string | undefined,
    translationLanguage: string | null,
  ): Promise<string | null>;
  fileFromPath(path: string): Promise<File>;
  /** Probes files as media items of the open project (failures are toasted and skipped). */
  importMediaFiles(files: File[]): Promise<MediaAsset[]>;
  pickMediaPaths(extensions: string[]): Promise<string | string[] | null>;
  listenDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void>;
  /**
   * Plays one of the interface's own sounds ("/finish_sound.mp3"), decoded by
   * the program; resolves once it has started, rejects when it cannot play.
   */
  playSound(assetPath: string): Promise<void>;
}

/** A drop carries the paths and where they were let go, in the page's coordinates. */
export type DragDropEvent =
  | { type: "enter"; paths: string[] }
  | { type: "over" }
  | { type: "leave" }
  | { type: "drop"; paths: string[]; position: { x: number; y: number } };

export interface AppServicesOptions {
  services: Services;
  platform: Platform;
  /** The services' account client unless given; a build without a client key gets one that refuses. */
  account?: AccountPort;
  settings?: AppSettings;
  toaster: Toaster;
  localStorage?: () => Storage;
}

const pick =
  <T, K extends keyof T>(keys: readonly K[]) =>
  (state: T): Pick<T, K> =>
    Object.fromEntries(keys.map((k) => [k, state[k]])) as Pick<T, K>;

function accountOf(services: Services): AccountPort {
  try {
    return services.account;
  } catch (error) {
    // A build without an account key still shows the sign-in screen.
    console.error("Account service is not configured:", error);
    return unavailableAccount("The account service is not configured in this build");
  }
}

export function createAppServices(options: AppServicesOptions): AppServices {
  const { services, platform, toaster } = options;
  const settings = options.settings ?? services.settings;
  const account = options.account ?? accountOf(services);
  const { commands, storage, userScope } = services;
  const port = createEditorPort(platform);
  const assetUrl = (path: string) => platform.convertFileSrc(path);
  const media = new MediaManager(commands, storage, assetUrl);
  // The pipeline's own stores: one set, so a pending translation the library
  // records is the one the pipeline reads.
  const subtitleStores = services.subtitleStores;
  const statuses = createProjectStatusStore();
  const folders = new FolderManager(storage);
  const waveforms = new WaveformManager({
    port,
    updateMedia: (id, patch) => media.updateAssetWaveform(id, patch),
  });
  // New projects are transcribed by the subtitle pipeline; its poller applies
  // the result when the job finishes.
  const generator: SubtitleGenerator = async (request) => {
    await services.subtitles.startSubtitleGeneration(request);
  };

  const thumbnail = (project: Project, tracks: Project["tracks"], assets: MediaAsset[], duration: number) =>
    renderProjectThumbnail(port, {
      project,
      tracks,
      mediaAssets: assets,
      duration,
    });

  // The editor core and its managers (with the audio decoders) load when a
  // project is made or opened, not with the start page.
  let editorCore: EditorCore | null = null;
  let editorCoreLoad: Promise<EditorCore> | null = null;
  const loadCore = () =>
    (editorCoreLoad ??= loadEditorServices().then(({ EditorCore }) => {
      EditorCore.configure({
        port,
        storage: { saveProject: (p) => storage.saveProject(p) },
        media: createMediaGateway(media),
        trackMap: trackMapGateway(subtitleStores.jobs),
        toast: (title, description) => toaster.error(title, description),
        folder: folders,
        subscribeMedia: (onChange) => media.subscribe(onChange),
        isProjectLoading: () => library.isLoading(),
        upsertSummary: (project) => library.upsertSummary(project),
      });
      editorCore = EditorCore.getInstance();
      return editorCore;
    }));

  const library: ProjectLibrary = new ProjectLibrary({
    core: () => editorCore,
    loadCore,
    storage,
    ensureLayout: userScope.ensureLayout,
    deleteProjectArtifacts: userScope.deleteProjectArtifacts,
    deleteRemoteArtifacts: async (projectId) => {
      const authToken = authStore.getState().session?.access_token ?? null;
      await commands("backend_json_request", {
        baseUrl: settings.backendUrl.replace(/\/$/, ""),
        path: `/subtitles/projects/${encodeURIComponent(projectId)}`,
        method: "DELETE",
        body: null,
        authToken,
      });
    },
    clearRenderCaches: async () => void (await commands("clear_render_caches", {})),
    media,
    renderThumbnail: thumbnail,
    toast: (kind, title, description) => toaster[kind](title, description),
  });

  // The pipeline resumes open jobs once a user's files are reachable, and stops
  // on sign-out; results of closed projects reload this library.
  const subtitleSession = linkSubtitlesToSession(() => services.subtitles);
  const authStore = createAuthStore();
  services.openProject = {
    // The loaded core; the pipeline acts on it only while the job's project is the open one.
    get editor() {
      return editorCore;
    },
    media,
    reloadLibrary: () => void library.loadAllProjects(),
    onUsage: (usage) => authStore.getState().setUsage(usage),
  };
  const authPreferences = createAuthPreferences(options.localStorage);
  const auth = new AuthService({
    store: authStore,
    account,
    preferences: authPreferences,
    userScope: {
      setCurrentUser: userScope.setCurrentUser,
      clearCurrentUser: userScope.clearCurrentUser,
      migrateLegacyStorage: userScope.migrateLegacyStorage,
    },
    backendRequest: (args) => commands("backend_json_request", args),
    openExternalUrl: async (url) => void (await commands("open_external_url", { url })),
    settings,
    scopeUserState: async (userId) => {
      // Another user without a sign-out between (a sign-in over a session): forget the first.
      if (scopedUser !== null && scopedUser !== userId) resetForUserChange();
      scopedUser = userId;
      await Promise.all([
        // The stores kept per user followed the native user; a reset above returned them to nobody.
        subtitleStores.jobs.setUser(userId),
        // The folder layout is checked with the scope (after the legacy migration), so the records are
        // asked the moment the user is ready, before the library screen's first render holds this thread.
        // A failure is left to the library's own check, which tries again and reports it.
        library.ensureMigrations().catch(() => undefined),
      ]);
    },
    userReady: (userId) => {
      subtitleSession.userReady(userId);
      // The list and the folders are read while the library screen's code loads, not after.
      if (!library.isInitialized()) void library.loadAllProjects();
      if (!folders.isLoaded()) void folders.loadFolders();
    },
    resetForUserChange,
    toastError: (title, description) => toaster.error(title, description),
    listen: (event, handler) => platform.listen(event, (e) => handler(e.payload)),
    getCurrentLinks: () => platform.invokePlugin<string[] | null>("deep-link", "get_current"),
  });

  // Everything held in memory for the signed-in user goes with them.
  let scopedUser: string | null = null;
  function resetForUserChange(): void {
    scopedUser = null;
    subtitleSession.signedOut();
    void subtitleStores.jobs.setUser(null);
    // An editor core not yet loaded holds nothing of the user's.
    editorCore?.resetForUserChange();
    library.resetForUserChange();
    folders.resetForUserChange();
    queue.clear();
    statuses.setState({ projectStatuses: {} });
    viewMode.getState().setCurrentFolder(null);
    viewMode.getState().setSearchQuery("");
    viewMode.getState().clearSelection();
    toaster.dismissAll?.();
  }

  services.onBackendFailure(() => void auth.verifySession());

  const importDeps = {
    commands,
    assetUrl,
    toastError: (title: string, description?: string) => toaster.error(title, description),
  };
  const queue = new CreationQueue({
    statuses,
    importFile: async (file) => (await importMediaFiles(importDeps, [file]))[0] ?? null,
    resolveAsset: (asset) => resolveNewMediaAsset(commands, assetUrl, asset),
    saveMediaAsset: (projectId, asset) => storage.saveMediaAsset(projectId, asset),
    loadProject: (id) => storage.loadProject(id),
    saveProject: (project) => storage.saveProject(project),
    ensureWaveform: (projectId, asset) => {
      void waveforms.init().then(() => waveforms.ensureWaveform({ projectId, mediaAsset: asset }));
    },
    renderThumbnail: (project, asset) => thumbnail(project, project.tracks, [asset], project.metadata.duration),
    reloadLibrary: () => library.loadAllProjects(),
    generateSubtitles: () => generator,
    toast: (title, description) => toaster.error(title, description),
  });

  const viewMode = createPersistedStore(services.preferences, viewModeCreator, {
    name: "projects-view-mode",
    partialize: pick<ViewModeState, (typeof VIEW_MODE_PERSISTED)[number]>(VIEW_MODE_PERSISTED),
    version: 0,
    onHydrated: () => viewMode.setState({ isHydrated: true }),
  });

  const updates = new UpdateService({
    store: createUpdateStore(),
    check: () => platform.updater.check() as Promise<Release | null>,
    relaunch: () => platform.processControl.relaunch(),
    toast: (kind, title) => toaster[kind](title),
  });

  const dubbing = createDubbingService({
    commands,
    backend: services.backendJobs,
    account: { followJob: (...args) => services.account.followJob(...args) },
    editor: () => editorCore,
    toast: (title, description) => toaster.error(title, description),
  });

  return {
    services,
    settings,
    authStore,
    authPreferences,
    auth,
    library,
    folders,
    media,
    statuses,
    viewMode,
    subtitleStores,
    queue,
    updates,
    waveforms,
    dubbing,
    core: loadCore,
    retryTranslation: (projectId) => services.subtitles.retryFailedTranslation(projectId),
    createProjects: (files, sourceLanguage, translationLanguage) =>
      createProjectsFromFiles(
        {
          makeProject: (name, language, folderId) => library.makeProject(name, language, folderId),
          statuses,
          setPendingTranslation: (id, language) =>
            subtitleStores.jobs.getState().setEntry("pendingTranslations", id, language),
          reloadLibrary: () => library.loadAllProjects(),
          enqueue: (jobs) => queue.enqueue(jobs),
          toast: (title, description) => toaster.error(title, description),
        },
        files,
        sourceLanguage,
        translationLanguage,
        viewMode.getState().currentFolderId,
      ),
    fileFromPath: (path) => fileFromPath(path, (p) => commands("get_local_file_info", { path: p })),
    importMediaFiles: (files) => importMediaFiles(importDeps, files),
    pickMediaPaths: (extensions) =>
      platform.invokePlugin<string | string[] | null>("dialog", "open", {
        options: Object.freeze({ multiple: true, directory: false, filters: [{ name: "Media", extensions }] }),
      }),
    listenDragDrop: (handler) =>
      platform.window.onDragDropEvent((e) =>
        handler(
          e.type === "drop"
            ? { type: e.type, paths: e.paths, position: e.position }
            : e.type === "enter"
              ? { type: e.type, paths: e.paths }
              : { type: e.type },
        ),
      ),
    playSound: createSoundPlayer(port),
  };
}
