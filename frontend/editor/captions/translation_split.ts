// A translation cut in proportion to a split source cue, at a character
// boundary: never inside a surrogate pair or a grapheme cluster.

type SegmenterCtor = new (
  locale?: string,
  options?: { granularity: "grapheme" },
) => { segment(text: string): Iterable<{ index: number }> };

const Segmenter = (Intl as unknown as { Segmenter?: SegmenterCtor }).Segmenter;
const segmenter = Segmenter ? new Segmenter(undefined, { granularity: "grapheme" }) : null;

function boundaries(text: string): number[] {
  const out: number[] = [];
  if (segmenter) for (const s of segmenter.segment(text)) out.push(s.index);
  else for (let i = 0; i < text.length; i += text.codePointAt(i)! > 0xffff ? 2 : 1) out.push(i);
  out.push(text.length);
  return out;
}

/** The grapheme boundary nearest a code-unit offset (the earlier on a tie). */
export function nearestBoundary(text: string, offset: number): number {
  let best = 0;
  for (const b of boundaries(text)) if (Math.abs(b - offset) < Math.abs(best - offset)) best = b;
  return best;
}

/** The two parts of a translation for a first part taking `ratio` of the time. */
export function splitTranslationText(text: string, ratio: number): [string, string] {
  const at = nearestBoundary(text, Math.round(text.length * ratio));
  return [text.slice(0, at).trimEnd(), text.slice(at).trimStart()];
}
