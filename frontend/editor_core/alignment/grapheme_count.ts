type SegmenterCtor = new (
  locale?: string,
  options?: { granularity: "grapheme" },
) => {
  segment(text: string): Iterable<unknown>;
};

const Segmenter = (Intl as unknown as { Segmenter?: SegmenterCtor }).Segmenter;
const segmenter = Segmenter ? new Segmenter(undefined, { granularity: "grapheme" }) : null;

/** Extended grapheme clusters where the platform can count them, else code points. */
export function graphemeCount(text: string): number {
  if (!segmenter) return [...text].length;
  let n = 0;
  for (const _ of segmenter.segment(text)) n++;
  return n;
}
