// Everything the interface keeps, mapped onto the native storage commands.
import type { CommandInvoker, Json } from "../../platform/commands";
import type { TrackMediaLookup } from "./migrations";
import { loadAllMediaAssets, loadMediaAsset, saveMediaAsset, type AssetUrl, type MediaAsset } from "./media_storage";
import { deserializeProject, serializeProject, summarizeRecord } from "./project_record";
import type { FolderRecord, Project, ProjectSummary } from "./project_types";
import { nextTask, stringifyInSlices } from "./sliced_json";

// Arguments → record → tracks → track → elements: each element is one piece.
const RECORD_WALK_DEPTH = 5;

const newestFirst = <T extends { updatedAt: Date }>(a: T, b: T) => b.updatedAt.getTime() - a.updatedAt.getTime();

export class DesktopStorageService {
  /**
   * The text tracks' media from the subtitle mappings, awaited by every load
   * that migrates, so old records file their groups under their media.
   */
  trackMediaLookup: (() => Promise<TrackMediaLookup>) | undefined;

  constructor(
    private readonly commands: CommandInvoker,
    private readonly assetUrl: AssetUrl,
  ) {}

  /**
   * Writes the record. Its JSON text (megabytes with 5,000 cues) is made in
   * slices, cue by cue, and handed to the channel as it is; `project` is the
   * caller's snapshot and must not change during the write (the core replaces
   * tracks and cues on edits, never changes them in place).
   */
  async saveProject(project: Project): Promise<void> {
    const args = { projectId: project.metadata.id, project: serializeProject(project) as unknown as Json };
    const argsText = await stringifyInSlices(args, RECORD_WALK_DEPTH);
    // The channel copies the text for the shell in one go: give that its own task.
    await nextTask();
    await this.commands("save_project_record", args, { argsText });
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
