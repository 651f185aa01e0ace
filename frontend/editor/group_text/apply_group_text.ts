// A given translated or source text laid onto one clause group, as one
// undoable step that also keeps the group's record in step.
import { buildSourceSplitElements, replaceGroupCues } from "../../editor_core/alignment/timing_grid";
import type { ClauseGroupRecord, TextElement } from "../../editor_core/model";
import { translationCueY } from "../../editor_core/stores/cue_style";
import {
  buildTranslationCacheGroups,
  upsertTranslationCache,
} from "../../services/subtitles/translation/translation_cache";
import { layOutTranslation } from "../../services/subtitles/translation/translation_track";
import {
  ABORTED,
  failed,
  findGroup,
  findTrackMapping,
  isOpenProject,
  segmentationConfig,
  skipped,
  TRANSLATED,
  type GroupTextContext,
  type GroupTextResult,
} from "./group_context";
import { applyProjectionPlan, nativeTextAdapter, planGroupTextProjection } from "./projection";

interface GroupTarget {
  projectId: string;
  trackId: string;
  clauseGroupId: string;
  signal?: AbortSignal;
  /** Off: the cues change, the group's record does not. */
  groupFirst?: boolean;
}

/** The checks both operations start with: the project, a text, the track and the group. */
function checkTarget(ctx: GroupTextContext, target: GroupTarget, text: string): GroupTextResult | TextElement[] {
  if (!isOpenProject(ctx, target.projectId)) return skipped("project_switched");
  if (!text.trim()) return skipped("empty_text");
  if (target.signal?.aborted) return ABORTED;
  if (!ctx.editor.subtitle.hasTrack(target.trackId)) return skipped("source_track_missing");
  const { buckets, index } = findGroup(ctx.editor.subtitle.getCuesForTrack(target.trackId), target.clauseGroupId);
  return index < 0 ? skipped("clause_group_missing") : buckets[index].cues;
}

/** The state after an await: the project still open, the signal not aborted. */
function interrupted(ctx: GroupTextContext, target: GroupTarget): GroupTextResult | null {
  if (target.signal?.aborted) return ABORTED;
  return isOpenProject(ctx, target.projectId) ? null : skipped("project_switched");
}

function recordsWith(records: ClauseGroupRecord[], record: ClauseGroupRecord): ClauseGroupRecord[] {
  return records.map((r) => (r.id === record.id ? record : r));
}

export async function applyGroupTranslation(
  ctx: GroupTextContext,
  args: GroupTarget & {
    translationTrackId: string;
    translatedText: string;
    mappingKey: string;
    sourceLanguage: string;
    targetLanguage: string;
  },
): Promise<GroupTextResult> {
  const { editor } = ctx;
  const checked = checkTarget(ctx, args, args.translatedText);
  if (!Array.isArray(checked)) return checked;
  const height = editor.project.getActive().settings.canvasSize.height;
  const laid = await layOutTranslation(
    editor.native,
    [{ key: `id:${args.clauseGroupId}`, clauseGroupId: args.clauseGroupId, cues: checked }],
    (i) => (i === 0 ? args.translatedText : undefined),
    {
      translation: segmentationConfig(ctx, args.targetLanguage),
      source: segmentationConfig(ctx, args.sourceLanguage),
    },
    translationCueY(height),
  );
  const stop = interrupted(ctx, args);
  if (stop) return stop;
  if (laid.translation.length === 0) return failed("translation_segmentation_empty");
  if (!editor.subtitle.hasTrack(args.trackId)) return skipped("source_track_missing");
  const next = replaceGroupCues(
    editor.timeline.getTracks(),
    args.trackId,
    args.translationTrackId,
    args.clauseGroupId,
    laid.source,
    laid.translation,
  );
  const replacements = [{ trackId: args.trackId, elements: next.source }];
  if (editor.subtitle.hasTrack(args.translationTrackId))
    replacements.push({ trackId: args.translationTrackId, elements: next.translation });

  const mapping = ctx.jobs.getState().subtitleTrackMap[args.mappingKey];
  const recordsByMedia: { mediaId: string; records: ClauseGroupRecord[] }[] = [];
  if ((args.groupFirst ?? true) && mapping) {
    const records = editor.subtitle.getClauseGroupsForMedia(mapping.mediaId);
    const record = records.find((r) => r.id === args.clauseGroupId);
    const joined = await editor.native.joinCueTexts(laid.translation.map((c) => c.content ?? ""));
    const stopped = interrupted(ctx, args);
    if (stopped) return stopped;
    const byLang = record?.translatedTextByLang ?? {};
    if (record && joined.trim() && joined !== byLang[args.targetLanguage]) {
      const updated = {
        ...record,
        translatedTextByLang: { ...byLang, [args.targetLanguage]: joined },
        revision: record.revision + 1,
      };
      recordsByMedia.push({ mediaId: mapping.mediaId, records: recordsWith(records, updated) });
    }
  }
  editor.timeline.commitGroupText({ recordsByMedia, replacements });

  const current = ctx.jobs.getState().subtitleTrackMap[args.mappingKey];
  if (current) {
    const groups = buildTranslationCacheGroups(
      editor.subtitle.getCuesForTrack(args.trackId),
      editor.subtitle.getCuesForTrack(args.translationTrackId),
    );
    ctx.jobs.getState().setEntry("subtitleTrackMap", args.mappingKey, {
      ...current,
      translationCache: upsertTranslationCache(current.translationCache, {
        targetLanguage: args.targetLanguage,
        groups,
      }),
    });
  }
  return TRANSLATED;
}

export async function applyGroupSourceText(
  ctx: GroupTextContext,
  args: GroupTarget & { sourceText: string; sourceLanguage: string },
): Promise<GroupTextResult> {
  const { editor } = ctx;
  const checked = checkTarget(ctx, args, args.sourceText);
  if (!Array.isArray(checked)) return checked;
  const config = segmentationConfig(ctx, args.sourceLanguage);
  const found = findTrackMapping(ctx, args.projectId, args.trackId);
  const inGroup = (c: TextElement) => c.clauseGroupId === args.clauseGroupId;
  const withGroup = (groupCues: TextElement[]) =>
    [...editor.subtitle.getCuesForTrack(args.trackId).filter((c) => !inGroup(c)), ...groupCues].sort(
      (a, b) => a.startTime - b.startTime,
    );

  if ((args.groupFirst ?? true) && found) {
    const plan = await planGroupTextProjection({
      groupCues: checked,
      config,
      native: nativeTextAdapter(editor.native),
      text: args.sourceText,
    });
    const stop = interrupted(ctx, args);
    if (stop) return stop;
    if (!editor.subtitle.hasTrack(args.trackId)) return skipped("source_track_missing");
    const elements = withGroup(applyProjectionPlan(checked, plan));
    const records = editor.subtitle.getClauseGroupsForMedia(found.mapping.mediaId);
    const record = records.find((r) => r.id === args.clauseGroupId);
    const recordsByMedia =
      record && plan.normalizedText !== (record.sourceText ?? "")
        ? [
            {
              mediaId: found.mapping.mediaId,
              records: recordsWith(records, {
                ...record,
                sourceText: plan.normalizedText,
                revision: record.revision + 1,
              }),
            },
          ]
        : [];
    editor.timeline.commitGroupText({ recordsByMedia, replacements: [{ trackId: args.trackId, elements }] });
    return TRANSLATED;
  }

  const segments = await editor.native.segmentTranslationText(args.sourceText, config);
  const stop = interrupted(ctx, args);
  if (stop) return stop;
  const pieces = buildSourceSplitElements(checked, segments.length > 0 ? segments : [args.sourceText]);
  if (pieces.length === 0) return failed("source_segmentation_empty");
  if (!editor.subtitle.hasTrack(args.trackId)) return skipped("source_track_missing");
  editor.timeline.commitGroupText({
    recordsByMedia: [],
    replacements: [{ trackId: args.trackId, elements: withGroup(pieces) }],
  });
  return TRANSLATED;
}
