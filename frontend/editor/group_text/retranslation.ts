// On-demand re-translation of one clause group, sent with its neighbours as
// context; at most one per group at a time.
import { messageOf } from "../../editor_core/error_text";
import type { TranslationReferenceGroup } from "../../services/subtitles/backend_jobs";
import type { CueBucket } from "../../services/subtitles/translation/cue_buckets";
import { applyGroupTranslation } from "./apply_group_text";
import {
  ABORTED,
  failed,
  findGroup,
  findTrackMapping,
  inflightKey,
  isOpenProject,
  skipped,
  type GroupTextContext,
  type GroupTextResult,
} from "./group_context";

export const TARGET_GROUP_INDEX = 0;
export const PREVIOUS_GROUP_INDEX = 1;
export const NEXT_GROUP_INDEX = 2;
/** Waits before each attempt: the first goes at once. */
export const RETRY_DELAYS_MS = [0, 600, 1800];

const running = new Map<string, AbortController>();

interface GroupRef {
  projectId: string;
  trackId: string;
  clauseGroupId: string;
}

/** Aborts a running re-translation of the group and starts a new one; its in-flight mark lasts while it runs. */
export async function startGroupRetranslation(ctx: GroupTextContext, ref: GroupRef): Promise<GroupTextResult> {
  const key = inflightKey(ref.trackId, ref.clauseGroupId);
  running.get(key)?.abort();
  const controller = new AbortController();
  running.set(key, controller);
  ctx.jobs.getState().setTranslateGroupInflight(ref.trackId, ref.clauseGroupId, true);
  try {
    return await retranslateClauseGroup(ctx, { ...ref, signal: controller.signal });
  } finally {
    // A newer run of the same group owns the mark now.
    if (running.get(key) === controller) {
      running.delete(key);
      ctx.jobs.getState().setTranslateGroupInflight(ref.trackId, ref.clauseGroupId, false);
    }
  }
}

/** Called before a hand edit of the group's translation commits, so a late answer cannot overwrite it. */
export function cancelGroupRetranslation(ctx: Pick<GroupTextContext, "jobs">, trackId: string, clauseGroupId: string) {
  const key = inflightKey(trackId, clauseGroupId);
  running.get(key)?.abort();
  running.delete(key);
  ctx.jobs.getState().setTranslateGroupInflight(trackId, clauseGroupId, false);
}

async function joinedText(ctx: GroupTextContext, cues: CueBucket["cues"]): Promise<string> {
  return ctx.editor.native.joinCueTexts(cues.map((c) => c.content ?? ""));
}

export async function retranslateClauseGroup(
  ctx: GroupTextContext,
  ref: GroupRef & { signal: AbortSignal },
): Promise<GroupTextResult> {
  const { editor } = ctx;
  if (!isOpenProject(ctx, ref.projectId)) return skipped("project_switched");
  const found = findTrackMapping(ctx, ref.projectId, ref.trackId);
  if (!found) return skipped("no_mapping");
  const { mapping, key } = found;
  const targetLanguage = mapping.translationLanguage;
  const translationTrackId = mapping.translationTrackId;
  if (!targetLanguage || !translationTrackId) return skipped("no_translation_language");
  if (!editor.subtitle.hasTrack(ref.trackId)) return skipped("source_track_missing");
  const { buckets, index } = findGroup(editor.subtitle.getCuesForTrack(ref.trackId), ref.clauseGroupId);
  if (index < 0) return skipped("clause_group_missing");
  const target = buckets[index];
  if (target.cues.length === 0) return skipped("clause_group_empty");

  const translationCues = editor.subtitle.getCuesForTrack(translationTrackId);
  const referenceGroups: TranslationReferenceGroup[] = [];
  for (const [bucket, groupIndex] of [
    [buckets[index - 1], PREVIOUS_GROUP_INDEX],
    [buckets[index + 1], NEXT_GROUP_INDEX],
  ] as const) {
    if (!bucket) continue;
    const sourceText = await joinedText(ctx, bucket.cues);
    if (!sourceText.trim()) continue;
    const translated = bucket.clauseGroupId
      ? translationCues.filter((c) => c.clauseGroupId === bucket.clauseGroupId)
      : [];
    const translationText = translated.length > 0 ? await joinedText(ctx, translated) : "";
    referenceGroups.push(
      translationText.trim() ? { groupIndex, sourceText, translationText } : { groupIndex, sourceText },
    );
  }
  const record = editor.subtitle.getClauseGroupsForMedia(mapping.mediaId).find((r) => r.id === ref.clauseGroupId);
  const text = record?.sourceText?.trim() ? record.sourceText : await joinedText(ctx, target.cues);

  const request = {
    groups: [{ text, groupIndex: TARGET_GROUP_INDEX }],
    targetLanguage,
    sourceLanguage: mapping.sourceLanguage,
    ...(referenceGroups.length > 0 ? { referenceGroups } : {}),
  };
  const sleep = ctx.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  let reason: string | undefined;
  let translatedText: string | undefined;
  for (const delay of RETRY_DELAYS_MS) {
    if (delay > 0) await sleep(delay);
    if (ref.signal.aborted) return ABORTED;
    try {
      const reply = await ctx.backend.translate(request);
      if (ref.signal.aborted) return ABORTED;
      const entry = reply.translations.find((t) => t.groupIndex === TARGET_GROUP_INDEX);
      if (entry?.text.trim()) {
        translatedText = entry.text;
        break;
      }
    } catch (error) {
      if (ref.signal.aborted) return ABORTED;
      reason = messageOf(error) || "request_failed";
    }
  }
  if (translatedText === undefined) return failed(reason ?? "missing_target_translation");
  return applyGroupTranslation(ctx, {
    projectId: ref.projectId,
    trackId: ref.trackId,
    translationTrackId,
    clauseGroupId: ref.clauseGroupId,
    translatedText,
    mappingKey: key,
    sourceLanguage: mapping.sourceLanguage,
    targetLanguage,
    signal: ref.signal,
  });
}
