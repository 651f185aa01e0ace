import { Notifier } from "../notifier";
import type { ClauseGroupRecord, Project, ProjectSettings, TimelineTrack, TimelineViewState } from "../model";
import type { SubtitleManager } from "../subtitles/subtitle_manager";
import { timelineEnd } from "../timeline/track_rules";

/** The storage layer's project operations that the core uses. */
export interface ProjectStore {
  saveProject(project: Project): Promise<void>;
}

export interface ProjectManagerDeps {
  subtitles: SubtitleManager;
  storage: ProjectStore;
  /** Runs the undoable settings change (through the history or directly). */
  runSettingsCommand(updates: Partial<ProjectSettings>, pushHistory: boolean): void;
  markDirty(): void;
  /** Keeps the library list in step with a saved project. */
  upsertSummary?(project: Project): void;
}

const DEFAULT_VIEW_STATE: TimelineViewState = { zoomLevel: 1, scrollLeft: 0, playheadTime: 0 };

/**
 * The open project in memory and its change functions. Library operations
 * (load, create, delete, rename, folders) are the shell's.
 */
export class ProjectManager extends Notifier {
  private active: Project | null = null;

  constructor(private readonly deps: ProjectManagerDeps) {
    super();
  }

  getActive(): Project {
    if (!this.active) throw new Error("No active project");
    return this.active;
  }

  getActiveOrNull(): Project | null {
    return this.active;
  }

  getTracks(): TimelineTrack[] {
    return this.active?.tracks ?? [];
  }

  getBookmarks(): number[] {
    return this.active?.bookmarks ?? [];
  }

  getTimelineViewState(): TimelineViewState {
    return this.active?.timelineViewState ?? DEFAULT_VIEW_STATE;
  }

  getClauseGroups(mediaId: string): ClauseGroupRecord[] {
    return this.deps.subtitles.getClauseGroupsForMedia(mediaId);
  }

  setActiveProject(project: Project | null): void {
    this.active = project;
    if (project) this.deps.subtitles.hydrateFromProject(project);
    else this.deps.subtitles.reset();
    this.notify();
  }

  /** The project as it stands, with the live cues and clause groups folded in. */
  currentSnapshot(): Project | null {
    const active = this.active;
    if (!active) return null;
    const tracks = this.deps.subtitles.projectToTracks(active.tracks);
    return {
      ...active,
      tracks,
      clauseGroups: this.deps.subtitles.serializeClauseGroups(),
      metadata: { ...active.metadata, duration: timelineEnd(tracks), updatedAt: new Date() },
    };
  }

  updateTracks(tracks: TimelineTrack[]): void {
    const active = this.active;
    if (!active) return;
    this.active = {
      ...active,
      tracks,
      metadata: { ...active.metadata, duration: timelineEnd(tracks), updatedAt: new Date() },
    };
    this.notify();
  }

  updateBookmarks(bookmarks: number[]): void {
    const active = this.active;
    if (!active) return;
    this.active = { ...active, bookmarks, metadata: { ...active.metadata, updatedAt: new Date() } };
    this.notify();
    this.deps.markDirty();
  }

  updateDubbingData(updater: (current: Record<string, unknown>) => Record<string, unknown>): void {
    const active = this.active;
    if (!active) return;
    this.active = { ...active, dubbingData: updater(active.dubbingData ?? {}) };
    this.notify();
    this.deps.markDirty();
  }

  setTimelineViewState(viewState: TimelineViewState): void {
    if (!this.active) return;
    this.active = { ...this.active, timelineViewState: viewState };
    this.deps.markDirty();
  }

  updateSettings(settings: Partial<ProjectSettings>, pushHistory = true): void {
    if (!this.active) return;
    this.deps.runSettingsCommand(settings, pushHistory);
  }

  /**
   * Replaces the active project's settings without re-reading its cues: the
   * subtitle manager holds edits the project's own track list may lack.
   */
  replaceSettings(settings: ProjectSettings, updatedAt: Date): void {
    const active = this.active;
    if (!active) return;
    this.active = { ...active, settings, metadata: { ...active.metadata, updatedAt } };
    this.notify();
  }

  /**
   * Changes the open project's name or folder without re-reading its cues
   * (a rename or move from the library).
   */
  replaceMetadata(patch: Partial<Pick<Project["metadata"], "name" | "folderId" | "updatedAt">>): void {
    const active = this.active;
    if (!active) return;
    this.active = { ...active, metadata: { ...active.metadata, ...patch } };
    this.notify();
  }

  updateThumbnail(thumbnail: string): void {
    const active = this.active;
    if (!active) return;
    this.active = { ...active, metadata: { ...active.metadata, thumbnail, updatedAt: new Date() } };
    this.notify();
    this.deps.upsertSummary?.(this.active);
    this.deps.markDirty();
  }

  /**
   * Writes the open project. A failure is logged and passed on, so that the
   * save manager keeps the project dirty.
   */
  async saveCurrentProject(): Promise<void> {
    const before = this.active;
    const snapshot = this.currentSnapshot();
    if (!before || !snapshot) return;
    try {
      await this.deps.storage.saveProject(snapshot);
    } catch (error) {
      console.error("Failed to save project:", error);
      throw error;
    }
    // The live cues stay where they are: an edit made during the write is
    // already in the subtitle manager and goes out with the next save.
    if (this.active === before) this.active = { ...snapshot, tracks: before.tracks };
    this.deps.upsertSummary?.(snapshot);
  }
}
