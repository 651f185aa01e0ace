// A track's cues in clause-group buckets, the unit of translation.
import type { TextCommands } from "../../../editor_core/native_commands";
import type { TextElement } from "../../../editor_core/model";
import type { TranslationRequestGroup } from "../backend_jobs";

export interface CueBucket {
  key: string;
  clauseGroupId?: string;
  cues: TextElement[];
}

/** Groups by clause-group id, else index; a track without either gives one bucket per cue. */
export function groupCueBuckets(cues: readonly TextElement[]): CueBucket[] {
  const grouped = cues.some((c) => c.clauseGroupId || c.clauseGroupIndex !== undefined);
  if (!grouped) return cues.map((c) => ({ key: `cue:${c.id}`, cues: [c] }));
  const buckets = new Map<string, CueBucket>();
  for (const cue of cues) {
    const key = cue.clauseGroupId ? `id:${cue.clauseGroupId}` : `idx:${cue.clauseGroupIndex ?? 0}`;
    const bucket = buckets.get(key);
    if (bucket) bucket.cues.push(cue);
    else buckets.set(key, { key, clauseGroupId: cue.clauseGroupId || undefined, cues: [cue] });
  }
  return [...buckets.values()];
}

export function bucketEnvelope(bucket: { cues: readonly TextElement[] }): { start: number; end: number } {
  if (bucket.cues.length === 0) return { start: 0, end: 0 };
  return {
    start: Math.min(...bucket.cues.map((c) => c.startTime)),
    end: Math.max(...bucket.cues.map((c) => c.startTime + c.duration)),
  };
}

export async function bucketText(text: TextCommands, bucket: CueBucket): Promise<string> {
  return bucket.cues.length === 0 ? "" : text.joinCueTexts(bucket.cues.map((c) => c.content ?? ""));
}

/** One request per bucket, even an empty one; groupIndex is the bucket's position. */
export async function prepareRequests(text: TextCommands, buckets: CueBucket[]): Promise<TranslationRequestGroup[]> {
  const texts = await Promise.all(buckets.map((b) => bucketText(text, b)));
  const groups = texts.map((t, groupIndex) => ({ text: t, groupIndex }));
  console.info(
    "[subtitle] translation clause groups",
    buckets.map((b, i) => ({
      groupIndex: i,
      clauseGroupId: b.clauseGroupId,
      cues: b.cues.length,
      chars: texts[i].length,
    })),
  );
  return groups;
}
