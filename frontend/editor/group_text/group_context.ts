// What the re-translation and text re-application of a clause group reach:
// the open editor, the backend's translation, the subtitle stores.
import type { StoreApi } from "zustand/vanilla";
import type { EditorCore } from "../../editor_core/editor_core";
import type { TextElement } from "../../editor_core/model";
import type { SubtitleJobsState, SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import type { SubtitleSegmentationState } from "../../editor_core/stores/subtitle_segmentation";
import type { BackendJobService } from "../../services/subtitles/backend_jobs";
import { groupCueBuckets, type CueBucket } from "../../services/subtitles/translation/cue_buckets";

export interface GroupTextContext {
  editor: EditorCore;
  backend: Pick<BackendJobService, "translate">;
  jobs: StoreApi<SubtitleJobsState>;
  segmentation: StoreApi<SubtitleSegmentationState>;
  /** Waits between request attempts (fake timers in tests). */
  sleep?(ms: number): Promise<void>;
}

export type GroupTextStatus = "translated" | "skipped" | "failed" | "aborted";

export interface GroupTextResult {
  status: GroupTextStatus;
  reason?: string;
}

export const skipped = (reason: string): GroupTextResult => ({ status: "skipped", reason });
export const failed = (reason: string): GroupTextResult => ({ status: "failed", reason });
export const ABORTED: GroupTextResult = { status: "aborted" };
export const TRANSLATED: GroupTextResult = { status: "translated" };

export function isOpenProject(ctx: GroupTextContext, projectId: string): boolean {
  return ctx.editor.project.getActiveOrNull()?.metadata.id === projectId;
}

/** The project's subtitle mapping of a source track, with its key. */
export function findTrackMapping(
  ctx: GroupTextContext,
  projectId: string,
  trackId: string,
): { key: string; mapping: SubtitleTrackMapping } | null {
  for (const [key, mapping] of Object.entries(ctx.jobs.getState().subtitleTrackMap))
    if (mapping.projectId === projectId && mapping.trackId === trackId) return { key, mapping };
  return null;
}

export function segmentationConfig(ctx: GroupTextContext, language: string) {
  return ctx.segmentation.getState().buildSegmentationConfig(language || "auto");
}

/** A track's cue buckets and the position of the one whose first cue belongs to the group. */
export function findGroup(cues: TextElement[], clauseGroupId: string): { buckets: CueBucket[]; index: number } {
  const buckets = groupCueBuckets(cues);
  return { buckets, index: buckets.findIndex((b) => b.cues[0]?.clauseGroupId === clauseGroupId) };
}

export const inflightKey = (trackId: string, clauseGroupId: string) => `${trackId}:${clauseGroupId}`;
