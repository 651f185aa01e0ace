// The library side of the project manager: the list of saved projects, and
// creating, opening, closing, renaming, moving and deleting projects. The
// open project itself lives in the editor core's project manager.
import type { ProjectManager } from "../../editor_core/project/project_manager";
import { Notifier } from "../../editor_core/notifier";
import type { MediaAsset } from "../storage/media_storage";
import { createProject } from "../storage/project_record";
import type { Project, ProjectSummary } from "../storage/project_types";
import { timelineEnd } from "../../editor_core/timeline/track_rules";
import { ProjectMigrationCoordinator } from "./layout_guard";
import { FirstRead } from "./first_read";
import { summaryOf, upsertSummary } from "./summaries";
import { messageOf } from "../../editor_core/error_text";

/** The parts of the editor core the library drives. */
export interface LibraryCore {
  project: ProjectManager;
  playback: { pause(): void; seek(args: { time: number }): void };
  save: { pause(): void; resume(): void; flush(): Promise<boolean> };
}

export interface LibraryStorage {
  loadProject(id: string): Promise<Project | null>;
  saveProject(project: Project): Promise<void>;
  loadAllProjectSummaries(): Promise<ProjectSummary[]>;
  loadProjectThumbnail(id: string, width?: number): Promise<string | null>;
  deleteProject(id: string): Promise<void>;
  deleteProjectMedia(projectId: string): Promise<void>;
}

export interface ProjectLibraryDeps {
  /** The editor core once its code is loaded; until then no project is open. */
  core(): LibraryCore | null;
  /** Loads the editor core (opening or making a project needs it). */
  loadCore(): Promise<LibraryCore>;
  storage: LibraryStorage;
  ensureLayout(): Promise<void>;
  deleteProjectArtifacts(projectId: string): Promise<void>;
  /** DELETE /subtitles/projects/<id> at the backend. */
  deleteRemoteArtifacts(projectId: string): Promise<void>;
  clearRenderCaches(): Promise<void>;
  media: {
    clearAllAssets(): void;
    loadProjectMedia(projectId: string): Promise<void>;
    getAssets(): MediaAsset[];
  };
  /** The project's picture without subtitles as a JPEG data URL, or null. */
  renderThumbnail(
    project: Project,
    tracks: Project["tracks"],
    assets: MediaAsset[],
    duration: number,
  ): Promise<string | null>;
  toast(kind: "error" | "success", title: string, description?: string): void;
}

interface LoadHandle {
  aborted: boolean;
}

export class ProjectLibrary extends Notifier {
  private savedProjects: ProjectSummary[] = [];
  private loading = true;
  private initialized = false;
  private guard: ProjectMigrationCoordinator;
  private currentLoad: LoadHandle | null = null;
  /** Raised on a user change, so a listing read for the previous user is dropped. */
  private generation = 0;
  private readonly firstRead = new FirstRead();

  constructor(private readonly deps: ProjectLibraryDeps) {
    super();
    this.guard = new ProjectMigrationCoordinator(deps.ensureLayout);
  }

  getSavedProjects(): ProjectSummary[] {
    return this.savedProjects;
  }

  isLoading(): boolean {
    return this.loading;
  }

  isInitialized(): boolean {
    return this.initialized;
  }

  /** A listed project's picture at a card's width, read when the card shows. */
  loadThumbnail(id: string, width: number): Promise<string | null> {
    return this.deps.storage.loadProjectThumbnail(id, width);
  }

  ensureMigrations(onProgress?: (message: string) => void): Promise<void> {
    return this.guard.ensureMigrations(onProgress);
  }

  /** The open project's manager; null while the editor core is not loaded (nothing is open). */
  private get project(): ProjectManager | null {
    return this.deps.core()?.project ?? null;
  }

  private activeProject() {
    return this.project?.getActiveOrNull() ?? null;
  }

  private stopPlayback(): void {
    const playback = this.deps.core()?.playback;
    playback?.pause();
    playback?.seek({ time: 0 });
  }

  private activate(project: Project | null): void {
    this.project?.setActiveProject(project);
  }

  /** Keeps the list in step with a saved project. */
  upsertSummary(project: Pick<Project, "metadata">): void {
    this.savedProjects = upsertSummary(this.savedProjects, summaryOf(project));
    this.notify();
  }

  async createNewProject(
    name: string,
    sourceLanguage = "auto",
    translationLanguage = "es",
    folderId?: string | null,
  ): Promise<string> {
    try {
      await this.ensureMigrations();
      await this.deps.loadCore();
      this.stopPlayback();
      const project = createProject({ name, sourceLanguage, translationLanguage, folderId });
      await this.deps.storage.saveProject(project);
      this.activate(project);
      this.deps.media.clearAllAssets();
      this.upsertSummary(project);
      void this.refreshThumbnail(project.metadata.id);
      return project.metadata.id;
    } catch (error) {
      this.deps.toast("error", "Failed to save new project");
      throw error;
    }
  }

  /** Makes and stores a project without opening it (the creation dialog's step). */
  async makeProject(name: string, sourceLanguage: string, folderId: string | null): Promise<Project> {
    await this.ensureMigrations();
    const project = createProject({ name, sourceLanguage, folderId });
    await this.deps.storage.saveProject(project);
    return project;
  }

  /** Reads the list; until the first list is in, callers share one read (a later reload reads afresh). */
  loadAllProjects(): Promise<void> {
    return this.firstRead.run(this.initialized, () => this.readAllProjects());
  }

  private async readAllProjects(): Promise<void> {
    if (!this.initialized) {
      this.loading = true;
      this.notify();
    }
    let ok = false;
    const generation = this.generation;
    try {
      // Start-up figures time the listing from these marks (the layout check, then the read).
      performance.mark?.("tessaline-library-load");
      await this.ensureMigrations();
      performance.mark?.("tessaline-records-asked");
      const summaries = await this.deps.storage.loadAllProjectSummaries();
      performance.mark?.("tessaline-records-in");
      // A listing read for a user who has since signed out is not shown.
      if (generation !== this.generation) return;
      this.savedProjects = summaries;
      ok = true;
      this.notify();
    } catch (error) {
      if (generation !== this.generation) return;
      console.error("Failed to load projects:", error);
    }
    this.loading = false;
    if (ok) this.initialized = true;
    this.notify();
  }

  /**
   * Opens a project. A project without a picture gets one made after
   * `thumbnailAfter` (the editor's first paint): its render and the save it
   * causes stay out of the opening's work. The project's media are read before
   * its record and handed to `onMedia` (the editor starts opening the video
   * while the record is read).
   */
  async loadProject(
    id: string,
    { thumbnailAfter, onMedia }: { thumbnailAfter?: Promise<unknown>; onMedia?: (assets: MediaAsset[]) => void } = {},
  ): Promise<void> {
    if (this.currentLoad) this.currentLoad.aborted = true;
    const handle: LoadHandle = { aborted: false };
    this.currentLoad = handle;
    let core: LibraryCore | null = null;
    try {
      if (!this.initialized) {
        this.loading = true;
        this.notify();
      }
      core = await this.deps.loadCore();
      if (handle.aborted) return;
      this.stopPlayback();
      core.save.pause();
      await this.ensureMigrations();
      if (handle.aborted) return;
      this.deps.media.clearAllAssets();
      await this.deps.clearRenderCaches();
      if (handle.aborted) return;
      // The media first: a few small reads, which the record's long read would hold up.
      await this.deps.media.loadProjectMedia(id);
      if (handle.aborted) return;
      onMedia?.(this.deps.media.getAssets());
      const project = await this.deps.storage.loadProject(id);
      if (handle.aborted) return;
      if (!project) throw new Error(`Project with id ${id} not found`);
      this.activate(project);
      if (!project.metadata.thumbnail) void (thumbnailAfter ?? Promise.resolve()).then(() => this.refreshThumbnail(id));
    } catch (error) {
      if (handle.aborted) return;
      console.error("Failed to load project:", error);
      throw error;
    } finally {
      if (!handle.aborted) {
        if (this.currentLoad === handle) this.currentLoad = null;
        this.loading = false;
        this.notify();
        core?.save.resume();
      }
    }
  }

  closeProject(): void {
    this.stopPlayback();
    this.activate(null);
    this.deps.media.clearAllAssets();
  }

  async renameProject(id: string, name: string): Promise<void> {
    try {
      const stored = await this.deps.storage.loadProject(id);
      if (!stored) {
        this.deps.toast("error", "Project not found", "Please try again");
        return;
      }
      const renamed: Project = { ...stored, metadata: { ...stored.metadata, name, updatedAt: new Date() } };
      await this.deps.storage.saveProject(renamed);
      if (this.activeProject()?.metadata.id === id)
        this.project?.replaceMetadata({ name, updatedAt: renamed.metadata.updatedAt });
      this.upsertSummary(renamed);
    } catch (error) {
      console.error("Failed to rename project:", error);
      this.deps.toast("error", "Failed to rename project", messageOf(error) || "Please try again");
    }
  }

  /**
   * Moves the projects one by one. Returns whether all moved, so a folder is
   * deleted only once nothing is left in it.
   */
  async moveProjectsToFolder(ids: string[], folderId: string | null): Promise<boolean> {
    let ok = true;
    try {
      for (const id of ids) {
        const stored = await this.deps.storage.loadProject(id);
        if (!stored) continue;
        const now = new Date();
        const moved: Project = {
          ...stored,
          metadata: { ...stored.metadata, folderId, updatedAt: now, duration: timelineEnd(stored.tracks) },
        };
        await this.deps.storage.saveProject(moved);
        if (this.activeProject()?.metadata.id === id) this.project?.replaceMetadata({ folderId });
        this.savedProjects = upsertSummary(this.savedProjects, summaryOf(moved));
      }
    } catch (error) {
      console.error("Failed to move projects to folder:", error);
      ok = false;
    }
    this.notify();
    return ok;
  }

  async deleteProjects(ids: string[]): Promise<void> {
    const unique = [...new Set(ids)];
    if (unique.length === 0) return;
    try {
      await Promise.all(
        unique.map((id) =>
          Promise.all([
            this.deps.storage.deleteProjectMedia(id),
            this.deps.storage.deleteProject(id),
            this.deps.deleteProjectArtifacts(id),
            this.deps
              .deleteRemoteArtifacts(id)
              .catch((error) => console.warn(`Subtitle artifact cleanup failed for project ${id}`, messageOf(error))),
          ]),
        ),
      );
    } catch (error) {
      console.error("Failed to delete projects:", error);
      return;
    }
    const gone = new Set(unique);
    this.savedProjects = this.savedProjects.filter((s) => !gone.has(s.id));
    const active = this.activeProject();
    if (active && gone.has(active.metadata.id)) {
      this.activate(null);
      this.deps.media.clearAllAssets();
    }
    this.notify();
  }

  /** Renders the timeline's picture into the project while it is still the open one. */
  async refreshThumbnail(projectId: string): Promise<void> {
    const project = this.project;
    const active = project?.getActiveOrNull() ?? null;
    if (!project || !active || active.metadata.id !== projectId) return;
    const tracks = project.getTracks();
    const thumbnail = await this.deps.renderThumbnail(active, tracks, this.deps.media.getAssets(), timelineEnd(tracks));
    if (!thumbnail || project.getActiveOrNull()?.metadata.id !== projectId) return;
    project.updateThumbnail(thumbnail);
  }

  /**
   * Before the window closes: stop playback, rewind, refresh the picture and
   * save after any autosave still writing. Answers whether the save succeeded,
   * so the editor can keep the window open on a failure.
   */
  async prepareExit(): Promise<boolean> {
    const project = this.project;
    const active = project?.getActiveOrNull();
    if (!project || !active) return true;
    this.stopPlayback();
    project.setTimelineViewState({ ...project.getTimelineViewState(), playheadTime: 0 });
    try {
      await this.refreshThumbnail(active.metadata.id);
    } catch (error) {
      console.error("Failed to generate project thumbnail on exit:", error);
    }
    const save = this.deps.core()?.save;
    return save ? save.flush() : true;
  }

  resetForUserChange(): void {
    this.generation += 1;
    this.firstRead.forget();
    if (this.currentLoad) this.currentLoad.aborted = true;
    this.currentLoad = null;
    this.stopPlayback();
    this.activate(null);
    this.savedProjects = [];
    this.loading = true;
    this.initialized = false;
    this.guard = new ProjectMigrationCoordinator(this.deps.ensureLayout);
    this.deps.media.clearAllAssets();
    this.notify();
  }
}
