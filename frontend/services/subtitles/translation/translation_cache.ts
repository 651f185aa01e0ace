// Translations kept per mapping for up to three languages, each cue as a
// fraction of its group's source envelope so that it survives re-timing.
import { newId } from "../../../editor_core/ids";
import type { TextElement } from "../../../editor_core/model";
import type {
  CachedCue,
  CachedTranslationGroup,
  SubtitleTrackMapping,
  TranslationCacheEntry,
} from "../../../editor_core/stores/subtitle_jobs";
import { bucketEnvelope, groupCueBuckets, type CueBucket } from "./cue_buckets";

export const MAX_CACHED_TRANSLATION_LANGUAGES = 3;

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

function relativeCue(cue: TextElement, envelope: { start: number; end: number }): CachedCue {
  const length = envelope.end - envelope.start;
  if (!(length > 0)) return { text: cue.content ?? "", relativeStart: 0, relativeEnd: 0 };
  return {
    text: cue.content ?? "",
    relativeStart: clamp01((cue.startTime - envelope.start) / length),
    relativeEnd: clamp01((cue.startTime + cue.duration - envelope.start) / length),
  };
}

/** One cached group per source bucket with a group id; its translation is the bucket that starts with that id. */
export function buildTranslationCacheGroups(
  sourceCues: readonly TextElement[],
  translationCues: readonly TextElement[],
): CachedTranslationGroup[] {
  const translated = new Map<string, TextElement[]>();
  for (const bucket of groupCueBuckets(translationCues)) {
    const id = bucket.cues[0]?.clauseGroupId;
    if (id && !translated.has(id)) translated.set(id, bucket.cues);
  }
  return groupCueBuckets(sourceCues)
    .filter((b) => b.clauseGroupId)
    .map((bucket) => {
      const envelope = bucketEnvelope(bucket);
      return {
        clauseGroupId: bucket.clauseGroupId!,
        sourceCues: bucket.cues.map((c) => relativeCue(c, envelope)),
        translationCues: (translated.get(bucket.clauseGroupId!) ?? []).map((c) => relativeCue(c, envelope)),
      };
    });
}

/** The entry of the language replaced by the new one at the end; the oldest beyond the limit leave. */
export function upsertTranslationCache(
  cache: readonly TranslationCacheEntry[] | undefined,
  entry: TranslationCacheEntry,
): TranslationCacheEntry[] {
  const next = [...(cache ?? []).filter((e) => e.targetLanguage !== entry.targetLanguage), entry];
  while (next.length > MAX_CACHED_TRANSLATION_LANGUAGES) {
    const dropped = next.shift()!;
    console.info(
      `[subtitle] Evicting cached translation for "${dropped.targetLanguage}" (limit ${MAX_CACHED_TRANSLATION_LANGUAGES})`,
    );
  }
  return next;
}

/** Every language a project's mappings show or cache. */
export function projectTranslationLanguages(map: Record<string, SubtitleTrackMapping>, projectId: string): Set<string> {
  const languages = new Set<string>();
  for (const m of Object.values(map)) {
    if (m.projectId !== projectId) continue;
    if (m.translationLanguage) languages.add(m.translationLanguage);
    for (const e of m.translationCache ?? []) languages.add(e.targetLanguage);
  }
  return languages;
}

function rebuild(
  template: TextElement,
  cached: CachedCue[],
  envelope: { start: number; end: number },
  y?: number,
): TextElement[] {
  const length = envelope.end - envelope.start;
  return cached.map((c) => {
    const cue: TextElement = {
      ...template,
      id: newId(),
      content: c.text,
      startTime: envelope.start + c.relativeStart * length,
      duration: Math.max(0, (c.relativeEnd - c.relativeStart) * length),
    };
    if (y !== undefined) {
      const transform = template.transform ?? { scale: 1, position: { x: 0, y: 0 }, rotate: 0 };
      cue.transform = { ...transform, position: { ...transform.position, y } };
    }
    return cue;
  });
}

/** Source and translation cues rebuilt from a cached language; `rebuilt` when any group came from it. */
export function applyCachedTranslation(
  buckets: readonly CueBucket[],
  entry: TranslationCacheEntry,
  translationY: number,
): { source: TextElement[]; translation: TextElement[]; rebuilt: boolean } {
  const byId = new Map(entry.groups.map((g) => [g.clauseGroupId, g]));
  const source: TextElement[] = [];
  const translation: TextElement[] = [];
  let rebuilt = false;
  for (const bucket of buckets) {
    const first = bucket.cues[0];
    const group = first?.clauseGroupId ? byId.get(first.clauseGroupId) : undefined;
    if (!group) {
      source.push(...bucket.cues);
      continue;
    }
    rebuilt = true;
    const envelope = bucketEnvelope(bucket);
    source.push(...(group.sourceCues.length > 0 ? rebuild(first, group.sourceCues, envelope) : bucket.cues));
    translation.push(...rebuild(first, group.translationCues, envelope, translationY));
  }
  return { source, translation, rebuilt };
}
