// Rebuilding the open project's subtitle tracks from the word timings after
// the line settings changed, keeping group ids whose span did not move, the
// user's group texts and the translations.
import { alignTranslationToGroup } from "../../editor_core/alignment/align_translation";
import { buildSourceSplitElements } from "../../editor_core/alignment/timing_grid";
import type { EditorCore } from "../../editor_core/editor_core";
import type { ClauseGroupRecord, TextElement, TimelineTrack } from "../../editor_core/model";
import { translationCueY } from "../../editor_core/stores/cue_style";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { blocksToCueElements } from "../../editor_core/subtitles/cue_blocks";
import { findTextTrack, type SubtitleContext } from "./subtitle_context";
import { bucketEnvelope, bucketText, groupCueBuckets, type CueBucket } from "./translation/cue_buckets";
import { buildTranslationCacheGroups, upsertTranslationCache } from "./translation/translation_cache";
import { layOutTranslation, placeTranslationTrack } from "./translation/translation_track";
import { buildCueBlocks, getWordTimings, jobSourceLanguage, normalizedLanguage } from "./word_timings";

type Envelope = { start: number; end: number };

export const envelopeKey = (e: Envelope) => `${Math.round(e.start * 1000)}:${Math.round(e.end * 1000)}`;

/** The bucket's cues fitted into the old envelope: one cue exactly, zero length in equal parts, else scaled. */
export function fitToEnvelope(cues: TextElement[], old: Envelope | undefined): TextElement[] {
  if (!old || old.end - old.start <= 0) return cues;
  const oldLength = old.end - old.start;
  if (cues.length === 1) return [{ ...cues[0], startTime: old.start, duration: oldLength }];
  const now = bucketEnvelope({ cues });
  const newLength = now.end - now.start;
  if (newLength <= 0) {
    const step = oldLength / cues.length;
    return cues.map((c, i) => ({
      ...c,
      startTime: old.start + step * i,
      duration: i === cues.length - 1 ? oldLength - step * i : step,
    }));
  }
  const factor = oldLength / newLength;
  const map = (t: number) => old.start + (t - now.start) * factor;
  return cues.map((c, i) => {
    const start = i === 0 ? old.start : map(c.startTime);
    const end = i === cues.length - 1 ? old.end : map(c.startTime + c.duration);
    return { ...c, startTime: start, duration: Math.max(0, end - start) };
  });
}

/** The group's old text poured into its new cues. */
async function repour(
  ctx: SubtitleContext,
  bucket: TextElement[],
  text: string,
  config: ReturnType<SubtitleContext["segmentationConfig"]>,
): Promise<TextElement[]> {
  const aligned = await alignTranslationToGroup(ctx.text, {
    groupElements: bucket,
    translatedText: text,
    translationSegmentationConfig: config,
    sourceSegmentationConfig: config,
  });
  const cues = aligned.sourceSplit ? buildSourceSplitElements(bucket, aligned.sourceSplit) : bucket;
  const segments = aligned.translationSegments;
  const used = Math.min(segments.length, cues.length);
  if (used === 0) return cues;
  const out = cues.slice(0, used).map((c, i) => ({ ...c, content: segments[i] }));
  if (used < cues.length) {
    const last = out[used - 1];
    const end = cues[cues.length - 1].startTime + cues[cues.length - 1].duration;
    out[used - 1] = { ...last, duration: Math.max(0, end - last.startTime) };
  }
  return out;
}

function overlap(a: Envelope, b: Envelope): number {
  return Math.min(a.end, b.end) - Math.max(a.start, b.start);
}

function rebuildRecords(
  mediaId: string,
  cues: readonly TextElement[],
  old: readonly ClauseGroupRecord[],
): ClauseGroupRecord[] {
  const byId = new Map(old.map((r) => [r.id, r]));
  const groups = new Map<string, TextElement[]>();
  for (const c of cues) {
    if (!c.clauseGroupId) continue;
    const list = groups.get(c.clauseGroupId) ?? [];
    list.push(c);
    groups.set(c.clauseGroupId, list);
  }
  return [...groups].map(([id, list]) => {
    const envelope = bucketEnvelope({ cues: list });
    const speaker = list.find((c) => c.speakerId)?.speakerId;
    const sentenceIndex = list[0].sentenceIndex ?? 0;
    const existing = byId.get(id);
    if (existing) {
      const kept: ClauseGroupRecord = { ...existing, envelope, sentenceIndex };
      if (!kept.speakerId && speaker) kept.speakerId = speaker;
      return kept;
    }
    const record: ClauseGroupRecord = { id, mediaId, envelope, sentenceIndex, revision: 0 };
    if (speaker) record.speakerId = speaker;
    return record;
  });
}

async function resegmentMapping(
  ctx: SubtitleContext,
  editor: EditorCore,
  key: string,
  mapping: SubtitleTrackMapping,
): Promise<boolean> {
  const words = await getWordTimings(ctx, mapping.jobId, mapping.projectId);
  const language = normalizedLanguage(await jobSourceLanguage(ctx, mapping.jobId, words));
  const blocks = await buildCueBlocks(ctx, words, language);
  if (blocks.length === 0) return false;
  const updated: SubtitleTrackMapping = { ...mapping, sourceLanguage: language };
  const sourceConfig = ctx.segmentationConfig(language);
  const project = editor.project.getActive();
  const records = editor.subtitle.getClauseGroupsForMedia(mapping.mediaId);

  // The texts and spans the groups had.
  const oldSource = (findTextTrack(editor.timeline.getTracks(), mapping.trackId)?.elements ?? []) as TextElement[];
  const oldTexts = new Map<string, string>();
  for (const bucket of groupCueBuckets(oldSource))
    if (bucket.clauseGroupId) oldTexts.set(bucket.clauseGroupId, await bucketText(ctx.text, bucket));
  for (const r of records) if (r.sourceText?.trim()) oldTexts.set(r.id, r.sourceText);
  const oldEnvelopes = new Map(records.map((r) => [r.id, r.envelope]));
  const idByKey = new Map(records.map((r) => [envelopeKey(r.envelope), r.id]));

  // New cues, matched to the old groups by span.
  const style = ctx.deps.style.getState().getProjectStyle(project.metadata.id, project.settings.canvasSize);
  const newCues = blocksToCueElements(blocks, style);
  const sourceCues: TextElement[] = [];
  const newBuckets: CueBucket[] = [];
  for (const bucket of groupCueBuckets(newCues)) {
    const oldId = idByKey.get(envelopeKey(bucketEnvelope(bucket)));
    let cues = oldId ? bucket.cues.map((c) => ({ ...c, clauseGroupId: oldId })) : bucket.cues;
    cues = fitToEnvelope(cues, oldId ? oldEnvelopes.get(oldId) : undefined);
    const groupId = oldId ?? bucket.clauseGroupId;
    const text = groupId ? oldTexts.get(groupId) : undefined;
    if (oldId && text?.trim()) cues = await repour(ctx, cues, text, sourceConfig);
    sourceCues.push(...cues);
    newBuckets.push({ key: bucket.key, clauseGroupId: groupId, cues });
  }

  let tracks = editor.timeline.getTracks();
  const withSource = (list: TimelineTrack[]) =>
    list.map((t) => (t.id === mapping.trackId ? { ...t, elements: sourceCues } : t));
  const dropTranslation = () => {
    tracks = withSource(tracks.filter((t) => t.id !== mapping.translationTrackId));
    const language = updated.translationLanguage;
    updated.translationTrackId = undefined;
    updated.translationLanguage = undefined;
    updated.translationCache = updated.translationCache?.filter((e) => e.targetLanguage !== language);
  };

  if (mapping.translationTrackId) {
    const oldTranslation = (findTextTrack(tracks, mapping.translationTrackId)?.elements ?? []) as TextElement[];
    if (oldTranslation.length === 0) dropTranslation();
    else {
      const old = await Promise.all(
        groupCueBuckets(oldTranslation).map(async (b) => ({
          id: b.clauseGroupId,
          text: await bucketText(ctx.text, b),
          envelope: bucketEnvelope(b),
          used: false,
        })),
      );
      const picked = newBuckets.map((bucket) => {
        const same = old.find((o) => !o.used && o.id && o.id === bucket.clauseGroupId && o.text.trim());
        if (same) {
          same.used = true;
          return same.text;
        }
        const span = bucketEnvelope(bucket);
        let best: (typeof old)[number] | undefined;
        for (const o of old) {
          if (o.used) continue;
          const shared = overlap(o.envelope, span);
          if (shared > 0 && (!best || shared > overlap(best.envelope, span))) best = o;
        }
        if (!best) return undefined;
        best.used = true;
        return best.text;
      });
      const target = mapping.translationLanguage || "en";
      const laid = await layOutTranslation(
        ctx.text,
        newBuckets,
        (i) => picked[i],
        { translation: ctx.segmentationConfig(target), source: sourceConfig },
        translationCueY(project.settings.canvasSize.height),
      );
      if (laid.translation.length === 0) dropTranslation();
      else {
        sourceCues.splice(0, sourceCues.length, ...laid.source);
        const placed = placeTranslationTrack(
          tracks,
          mapping.trackId,
          mapping.translationTrackId,
          sourceCues,
          laid.translation,
        );
        tracks = placed.tracks;
        updated.translationTrackId = placed.translationTrackId;
        updated.translationCache = upsertTranslationCache(updated.translationCache, {
          targetLanguage: target,
          groups: buildTranslationCacheGroups(sourceCues, laid.translation),
        });
      }
    }
  } else tracks = withSource(tracks);

  editor.timeline.updateTracks(tracks);
  const nextRecords = rebuildRecords(mapping.mediaId, sourceCues, records);
  editor.subtitle.setClauseGroupsForMedia({ mediaId: mapping.mediaId, records: nextRecords });
  const live = new Set(nextRecords.map((r) => r.id));
  if (updated.translationCache)
    updated.translationCache = updated.translationCache.map((e) => ({
      ...e,
      groups: e.groups.filter((g) => live.has(g.clauseGroupId)),
    }));
  ctx.jobs.setEntry("subtitleTrackMap", key, updated);
  return true;
}

/** Rebuilds every mapped subtitle track of the open project; resolves to the number rebuilt. */
export async function reSegmentProject(ctx: SubtitleContext, projectId: string): Promise<number> {
  const editor = ctx.openEditor(projectId);
  if (!editor) throw new Error(`Project ${projectId} is not open`);
  let rebuilt = 0;
  for (const [key, mapping] of ctx.mappingsOf(projectId))
    if (await resegmentMapping(ctx, editor, key, mapping)) rebuilt += 1;
  return rebuilt;
}
