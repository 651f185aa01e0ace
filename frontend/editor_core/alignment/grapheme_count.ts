type SegmenterCtor = new (
  locale?: string,
  options?: { granularity: "grapheme" },
) => {
  segment(text: string): Iterable<unknown>;
};

const Segmenter = (Intl as unknown as { Segmenter?: SegmenterCtor }).Segmenter;
const segmenter = Segmenter ? new Segmenter(undefined, { granularity: "grapheme" }) : null;

// Characters that never join a neighbour into one grapheme (no combining marks,
// joiners, surrogates or Hangul jamo): printable ASCII, Latin-1 and Latin
// Extended, Cyrillic without its combining marks, CJK ideographs.
const ONE_UNIT_GRAPHEMES = /^[\x20-\x7e\u00a0-\u02ff\u0400-\u0482\u048a-\u052f\u4e00-\u9fff]*$/;

/**
 * Extended grapheme clusters where the platform can count them, else code points. A text of
 * characters that never join counts its code units: the segmenter is many times slower.
 */
export function graphemeCount(text: string): number {
  if (ONE_UNIT_GRAPHEMES.test(text)) return text.length;
  if (!segmenter) return [...text].length;
  let n = 0;
  for (const _ of segmenter.segment(text)) n++;
  return n;
}
