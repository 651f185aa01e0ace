// What every caption row acts through: the core, the project's mappings and
// configurations, the active cue and the list's callbacks. One object for all rows, so a row
// re-renders only when its own item changes.
import type { EditorCore } from "../../editor_core/editor_core";
import type { TextElement } from "../../editor_core/model";
import type { SegmentationConfig } from "../../editor_core/stores/subtitle_segmentation";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import type { CueTextOptions } from "../presentation";
import {
  cancelGroupRetranslation,
  commitSingleGroupEdit,
  GROUP_FIRST_LABELS,
  runGroupFirst,
  type GroupTextContext,
} from "../group_text";
import type { CueListItem } from "./cue_list";
import type { ActiveCue } from "./use_follow_playback";
import { placeholderTranslationCue, type RowEditTarget, type TimedTokens } from "./structural_edits";

export interface RowContext {
  core: EditorCore;
  projectId: string;
  group: GroupTextContext;
  mappingOf(trackId: string): SubtitleTrackMapping | undefined;
  configFor(language: string): SegmentationConfig;
  timedTokensOf(trackId: string): TimedTokens;
  frameDuration(): number;
  timelineEnd(): number;
  textOptions: CueTextOptions;
  /** The cue under the playhead; each row reads whether it is the one. */
  active: ActiveCue;
  /** A structural edit's element to select next (none clears the selection). */
  selectNext(elementId: string | null | undefined, trackId: string): void;
  activate(item: CueListItem): void;
  retranslate(item: CueListItem): void;
  /** The drafts of fields being edited, put back after a structural result replaced their track. */
  drafts: Map<string, { trackId: string; draft: string }>;
}

export function editTarget(ctx: RowContext, item: CueListItem): RowEditTarget {
  return {
    core: ctx.core,
    trackId: item.trackId,
    translationTrackId: item.translationTrackId,
    cueId: item.element.id,
    frameDuration: ctx.frameDuration(),
    timelineEnd: ctx.timelineEnd(),
  };
}

/** Live typing: the cue shows the draft at once, outside the history. */
export function liveText(ctx: RowContext, trackId: string, cueId: string, draft: string): void {
  ctx.core.timeline.updateElements({
    updates: [{ trackId, elementId: cueId, updates: { content: draft } }],
    pushHistory: false,
  });
}

/** Back to the text from before typing without an entry, then the new text with one, so undo returns there. */
function twoStepUpdate(ctx: RowContext, trackId: string, cue: TextElement, initial: string, text: string): void {
  if (!ctx.core.subtitle.getCue(cue.id)) return;
  liveText(ctx, trackId, cue.id, initial);
  if (text !== initial)
    ctx.core.timeline.updateElements({ updates: [{ trackId, elementId: cue.id, updates: { content: text } }] });
}

export async function commitSourceText(ctx: RowContext, item: CueListItem, initial: string, draft: string) {
  const text = draft.trim();
  const cue = item.element;
  const current = ctx.core.subtitle.getCue(cue.id);
  if (!current || (text === initial && current.content === initial)) return;
  const mapping = ctx.mappingOf(item.trackId);
  const fallback = () => twoStepUpdate(ctx, item.trackId, cue, initial, text);
  if (!cue.clauseGroupId || !mapping) return fallback();
  const language = mapping.sourceLanguage || "auto";
  await runGroupFirst({
    commit: () =>
      commitSingleGroupEdit(ctx.core, {
        kind: "source",
        mediaId: mapping.mediaId,
        language,
        trackId: item.trackId,
        clauseGroupId: cue.clauseGroupId!,
        edits: [{ cueId: cue.id, content: text }],
        preCommitRestore: { cueId: cue.id, content: initial },
        configFor: ctx.configFor,
      }),
    fallback,
    warnLabel: GROUP_FIRST_LABELS.source,
  });
}

export async function commitTranslationText(ctx: RowContext, item: CueListItem, initial: string, draft: string) {
  const text = draft.trim();
  const trackId = item.translationTrackId;
  if (!trackId) return;
  const paired = item.translationElement && ctx.core.subtitle.getCue(item.translationElement.id);
  if (!paired) {
    if (!text) return;
    const height = ctx.core.project.getActiveOrNull()?.settings.canvasSize.height ?? 1080;
    const made = placeholderTranslationCue(item.element, text, height);
    const cues = [...ctx.core.subtitle.getCuesForTrack(trackId), made].sort((a, b) => a.startTime - b.startTime);
    ctx.core.timeline.replaceTextTrackElements({ trackId, elements: cues });
    return;
  }
  if (text === initial && paired.content === initial) return;
  const fallback = () => twoStepUpdate(ctx, trackId, paired, initial, text);
  const mapping = ctx.mappingOf(item.trackId);
  const group = item.element.clauseGroupId;
  if (!group || !mapping?.translationLanguage || mapping.translationTrackId !== trackId) return fallback();
  cancelGroupRetranslation(ctx.group, item.trackId, group);
  await runGroupFirst({
    commit: () =>
      commitSingleGroupEdit(ctx.core, {
        kind: "translation",
        mediaId: mapping.mediaId,
        language: mapping.translationLanguage!,
        trackId,
        clauseGroupId: group,
        edits: [{ cueId: paired.id, content: text }],
        preCommitRestore: { cueId: paired.id, content: initial },
        configFor: ctx.configFor,
      }),
    fallback,
    warnLabel: GROUP_FIRST_LABELS.translation,
  });
}
