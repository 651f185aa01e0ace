// A finished transcription as a "Subtitles" track: an undoable edit of the
// open project, or a rewrite of the stored record of a closed one.
import { ApplySubtitleTrackCommand } from "../../editor_core/commands/apply_subtitle_track_command";
import type { SubtitleCue } from "../../platform/commands";
import { buildClauseGroupRecords } from "../../editor_core/subtitles/clause_groups";
import { blocksToCueElements, placeSubtitleTrack } from "../../editor_core/subtitles/cue_blocks";
import type { MediaAsset } from "../storage/media_storage";
import { type SubtitleContext } from "./subtitle_context";
import {
  buildCueBlocks,
  getResultArtifact,
  getWordTimings,
  jobSourceLanguage,
  normalizedLanguage,
  storeWordTimings,
} from "./word_timings";
import { messageOf } from "../../editor_core/error_text";

const subtitleFields = (jobId: string, trackId: string, fingerprint: string | undefined) => ({
  subtitleStatus: "ready",
  subtitleJobId: jobId,
  subtitleTrackId: trackId,
  subtitleMediaFingerprint: fingerprint,
});

export async function applySubtitleResult(
  ctx: SubtitleContext,
  jobId: string,
  projectId: string,
  mediaId: string,
): Promise<void> {
  ctx.jobs.removeEntry("cachedWordArtifacts", jobId);
  const result = await getResultArtifact(ctx, jobId);
  if (!result.wordTimingRef) return;
  const words = await getWordTimings(ctx, jobId);
  await storeWordTimings(ctx, projectId, jobId, words);
  const language = normalizedLanguage(await jobSourceLanguage(ctx, jobId, words));
  const blocks = await buildCueBlocks(ctx, words, language);
  if (blocks.length === 0) return;

  const mapping = ctx.jobs.getTrackMapping(projectId, mediaId);
  const trackId = ctx.openEditor(projectId)
    ? await applyToOpenProject(ctx, blocks, jobId, projectId, mediaId, mapping?.trackId, result.mediaFingerprint)
    : await applyToStoredProject(ctx, blocks, jobId, projectId, mediaId, mapping?.trackId, result.mediaFingerprint);
  if (!trackId) return;

  ctx.jobs.setTrackMapping(projectId, mediaId, {
    trackId,
    jobId,
    mediaId,
    projectId,
    mediaFingerprint: result.mediaFingerprint ?? "",
    sourceLanguage: language,
  });
  try {
    ctx.deps.onUsage?.(await ctx.deps.backend.getUsage());
  } catch {
    // The shown credits stay as they were.
  }
}

async function applyToOpenProject(
  ctx: SubtitleContext,
  blocks: SubtitleCue[],
  jobId: string,
  projectId: string,
  mediaId: string,
  mappedTrackId: string | undefined,
  fingerprint: string | undefined,
): Promise<string | null> {
  const editor = ctx.openEditor(projectId)!;
  const asset = editor.media.getAsset(mediaId) as { subtitleTrackId?: string } | undefined;
  const { settings } = editor.project.getActive();
  const style = ctx.deps.style.getState().getProjectStyle(projectId, settings.canvasSize);
  const command = new ApplySubtitleTrackCommand(
    editor,
    blocks,
    mediaId,
    mappedTrackId ?? asset?.subtitleTrackId,
    style,
  );
  editor.command.execute({ command });
  const trackId = command.getTrackId();
  if (!trackId) return null;
  ctx.deps.media?.updateAssetSubtitle(mediaId, subtitleFields(jobId, trackId, fingerprint));
  await editor.save.flush();
  return trackId;
}

async function applyToStoredProject(
  ctx: SubtitleContext,
  blocks: SubtitleCue[],
  jobId: string,
  projectId: string,
  mediaId: string,
  mappedTrackId: string | undefined,
  fingerprint: string | undefined,
): Promise<string | null> {
  const project = await ctx.loadStoredProject(projectId);
  if (!project) {
    console.warn(`[subtitle] Project ${projectId} not found when applying subtitles`);
    return null;
  }
  let asset: MediaAsset | null;
  try {
    asset = await ctx.deps.storage.loadMediaAsset(projectId, mediaId);
  } catch {
    asset = null;
  }
  const style = ctx.deps.style.getState().getProjectStyle(projectId, project.settings.canvasSize);
  const cues = blocksToCueElements(blocks, style);
  const placed = placeSubtitleTrack(project.tracks, cues, mappedTrackId ?? asset?.subtitleTrackId);
  await ctx.deps.storage.saveProject({
    ...project,
    tracks: placed.tracks,
    clauseGroups: { ...project.clauseGroups, [mediaId]: buildClauseGroupRecords(mediaId, blocks) },
  });
  if (asset) {
    try {
      await ctx.deps.storage.saveMediaAsset(projectId, {
        ...asset,
        ...subtitleFields(jobId, placed.trackId, fingerprint),
      } as MediaAsset);
    } catch (error) {
      console.error(`[subtitle] Failed to update media asset subtitle metadata for ${mediaId}:`, messageOf(error));
    }
  }
  ctx.deps.reloadLibrary?.();
  return placed.trackId;
}
