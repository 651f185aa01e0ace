// One source track into one language: reuse what the cache still matches,
// request the rest, lay the texts out as cues.
import type { TextElement } from "../../../editor_core/model";
import type { SubtitleTrackMapping, TranslationCacheEntry } from "../../../editor_core/stores/subtitle_jobs";
import type { SegmentationConfig } from "../../../editor_core/stores/subtitle_segmentation";
import type { TranslationRequestGroup } from "../backend_jobs";
import type { SubtitleContext } from "../subtitle_context";
import { groupCueBuckets, prepareRequests, type CueBucket } from "./cue_buckets";
import { translateGroups } from "./translate_batches";
import { layOutTranslation } from "./translation_track";

export class PartialTranslationError extends Error {
  override readonly name = "PartialTranslationError";

  constructor(
    readonly completedGroups: number,
    readonly totalGroups: number,
    readonly failedGroupIndices: number[],
  ) {
    super(
      `Translation partially completed: ${completedGroups} of ${totalGroups} groups succeeded. ${failedGroupIndices.length} groups failed.`,
    );
  }
}

/** A mapping's source track ready to translate. */
export interface TrackWork {
  key: string;
  mapping: SubtitleTrackMapping;
  cues: TextElement[];
  buckets: CueBucket[];
  requests: TranslationRequestGroup[];
}

export interface TrackTranslation {
  source: TextElement[];
  translation: TextElement[];
  failed: number[];
  /** False when nothing was translated: the track stays as it is. */
  apply: boolean;
}

export interface TranslateTrackOptions {
  targetLanguage: string;
  configs: { translation: SegmentationConfig; source: SegmentationConfig };
  translationY: number;
  /** Called with the number of groups newly done. */
  onProgress(done: number): void;
}

export async function prepareTrackWork(
  ctx: SubtitleContext,
  projectId: string,
  tracks: readonly { id: string; type: string; elements: unknown[] }[],
): Promise<TrackWork[]> {
  const work: TrackWork[] = [];
  for (const [key, mapping] of ctx.mappingsOf(projectId)) {
    const track = tracks.find((t) => t.id === mapping.trackId && t.type === "text");
    if (!track || track.elements.length === 0) continue;
    const cues = track.elements as TextElement[];
    const buckets = groupCueBuckets(cues);
    work.push({ key, mapping, cues, buckets, requests: await prepareRequests(ctx.text, buckets) });
  }
  return work;
}

async function cachedTexts(
  ctx: SubtitleContext,
  work: TrackWork,
  cached: TranslationCacheEntry | undefined,
): Promise<Map<number, string>> {
  const reused = new Map<number, string>();
  if (!cached) return reused;
  const byGroup = new Map(work.buckets.map((b, i) => [b.clauseGroupId, i]));
  for (const group of cached.groups) {
    if (group.translationCues.length === 0) continue;
    const index = byGroup.get(group.clauseGroupId);
    if (index === undefined) continue;
    const cachedSource = await ctx.text.joinCueTexts(group.sourceCues.map((c) => c.text));
    if (cachedSource !== work.requests[index].text) continue;
    reused.set(index, await ctx.text.joinCueTexts(group.translationCues.map((c) => c.text)));
  }
  return reused;
}

export async function translateTrack(
  ctx: SubtitleContext,
  work: TrackWork,
  options: TranslateTrackOptions,
): Promise<TrackTranslation> {
  const cached = work.mapping.translationCache?.find((e) => e.targetLanguage === options.targetLanguage);
  const texts = await cachedTexts(ctx, work, cached);
  if (texts.size > 0) options.onProgress(texts.size);
  const remaining = work.requests.filter((r) => !texts.has(r.groupIndex));
  const result = await translateGroups(
    { backend: ctx.deps.backend, sleep: (ms) => ctx.sleep(ms), random: () => ctx.random() },
    { targetLanguage: options.targetLanguage, sourceLanguage: work.mapping.sourceLanguage },
    remaining,
    options.onProgress,
  );
  for (const [k, v] of result.texts) texts.set(k, v);
  if (texts.size === 0) return { source: [], translation: [], failed: result.failed, apply: false };
  const laid = await layOutTranslation(
    ctx.text,
    work.buckets,
    (i) => texts.get(i),
    options.configs,
    options.translationY,
  );
  const apply = laid.source.length > 0 && laid.translation.length > 0;
  return { ...laid, failed: result.failed, apply };
}
