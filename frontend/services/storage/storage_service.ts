// Everything the interface keeps, mapped onto the native storage commands.
import type { CommandInvoker, Json } from "../../platform/commands";
import type { TrackMediaLookup } from "./migrations";
import { loadAllMediaAssets, loadMediaAsset, saveMediaAsset, type AssetUrl, type MediaAsset } from "./media_storage";
import { deserializeProject, serializeProject, summarizeRecord } from "./project_record";
import type { FolderRecord, Project, ProjectSummary, TimelineTrack } from "./project_types";
import { nextTask } from "../../platform/next_task";
import { JsonText, stringifyInPieces, TaskSlicer } from "./sliced_json";

// Arguments → record → clause groups → one media's groups: each group is one piece.
const RECORD_WALK_DEPTH = 4;
// Track → elements → element: each element is one piece.
const TRACK_WALK_DEPTH = 2;

const newestFirst = <T extends { updatedAt: Date }>(a: T, b: T) => b.updatedAt.getTime() - a.updatedAt.getTime();

export class DesktopStorageService {
  /**
   * The text tracks' media from the subtitle mappings, awaited by every load
   * that migrates, so old records file their groups under their media.
   */
  trackMediaLookup: (() => Promise<TrackMediaLookup>) | undefined;

  /**
   * Each track's JSON text as last written, by the track object: the core
   * replaces a track (and its cues) on every edit and never changes one in
   * place, so a save after a change elsewhere does not walk its cues again.
   */
  private readonly trackTexts = new WeakMap<TimelineTrack, JsonText>();

  constructor(
    private readonly commands: CommandInvoker,
    private readonly assetUrl: AssetUrl,
  ) {}

  /**
   * Writes the record. Its JSON text (megabytes with 5,000 cues) is made in
   * slices, cue by cue, for the tracks that changed since the last save, and
   * handed to the channel in pieces; `project` is the caller's snapshot and
   * must not change during the write (the core replaces tracks and cues on
   * edits, never changes them in place).
   */
  async saveProject(project: Project): Promise<void> {
    const record = serializeProject(project);
    const slicer = new TaskSlicer();
    const tracks: JsonText[] = [];
    for (const [i, track] of project.tracks.entries())
      tracks.push(await this.trackText(track, record.tracks[i], slicer));
    const text = { projectId: project.metadata.id, project: { ...record, tracks } };
    const argsText = await stringifyInPieces(text, RECORD_WALK_DEPTH, slicer);
    // The channel's first piece gets a task of its own.
    await nextTask();
    const args = { projectId: project.metadata.id, project: record as unknown as Json };
    await this.commands("save_project_record", args, { argsText });
  }

  private async trackText(track: TimelineTrack, written: unknown, slicer: TaskSlicer): Promise<JsonText> {
    const known = this.trackTexts.get(track);
    if (known) return known;
    const text = new JsonText(await stringifyInPieces(written, TRACK_WALK_DEPTH, slicer));
    this.trackTexts.set(track, text);
    return text;
  }

  async loadProject(id: string): Promise<Project | null> {
    const raw = await this.commands("load_project_record", { projectId: id });
    return raw === null ? null : deserializeProject(raw, await this.trackMediaLookup?.());
  }

  async loadAllProjects(): Promise<Project[]> {
    const records = await this.commands("load_all_project_records", {});
    const lookup = await this.trackMediaLookup?.();
    const projects = records.map((r) => deserializeProject(r, lookup));
    return projects.sort((a, b) => newestFirst(a.metadata, b.metadata));
  }

  /** Every project's summary; the pictures stay on disk until `loadProjectThumbnail` asks for one. */
  async loadAllProjectSummaries(): Promise<ProjectSummary[]> {
    const entries = await this.commands("load_project_summaries", {});
    return entries.map(summarizeRecord).sort(newestFirst);
  }

  /** A project's picture as a data URL (no smaller than `width` pixels across when given), or null without one. */
  loadProjectThumbnail(id: string, width?: number): Promise<string | null> {
    return this.commands("load_project_thumbnail", width === undefined ? { projectId: id } : { projectId: id, width });
  }

  async deleteProject(id: string): Promise<void> {
    await this.commands("delete_project_record", { projectId: id });
  }

  async deleteProjectMedia(projectId: string): Promise<void> {
    await this.commands("clear_media_metadata", { projectId });
  }

  async deleteMediaAsset(projectId: string, mediaId: string): Promise<void> {
    await this.commands("delete_media_metadata", { projectId, mediaId });
  }

  saveMediaAsset(projectId: string, asset: MediaAsset): Promise<void> {
    return saveMediaAsset(this.commands, projectId, asset);
  }

  loadMediaAsset(projectId: string, id: string): Promise<MediaAsset | null> {
    return loadMediaAsset(this.commands, this.assetUrl, projectId, id);
  }

  loadAllMediaAssets(projectId: string): Promise<MediaAsset[]> {
    return loadAllMediaAssets(this.commands, this.assetUrl, projectId);
  }

  async loadFolders(): Promise<FolderRecord[]> {
    const stored = (await this.commands("load_folders", {})) as Record<string, string>[] | null;
    return (stored ?? []).map((f) => ({
      id: f.id,
      name: f.name,
      createdAt: new Date(f.createdAt),
      updatedAt: new Date(f.updatedAt),
    }));
  }

  async saveFolders(folders: FolderRecord[]): Promise<void> {
    const records = folders.map((f) => ({
      id: f.id,
      name: f.name,
      createdAt: f.createdAt.toISOString(),
      updatedAt: f.updatedAt.toISOString(),
    }));
    await this.commands("save_folders", { folders: records });
  }
}

/** The per-user scope and the folder layout. */
export function createUserScope(commands: CommandInvoker) {
  return {
    setCurrentUser: async (userId: string) => void (await commands("set_current_user", { userId })),
    clearCurrentUser: async () => void (await commands("clear_current_user", {})),
    migrateLegacyStorage: () => commands("migrate_legacy_storage_to_user", {}),
    ensureLayout: async () => void (await commands("ensure_filesystem_layout", {})),
    deleteProjectArtifacts: async (projectId: string) =>
      void (await commands("delete_project_artifacts", { projectId })),
    resolveSource: (path: string) => commands("resolve_source_media", { path }),
    validateRelinkCandidate: (path: string) => commands("validate_relink_candidate", { path }),
  };
}
export type UserScope = ReturnType<typeof createUserScope>;
