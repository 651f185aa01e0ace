// Joining two cue texts for a merged cue: scripts written without spaces join
// directly, others with one blank; a speaker change joins with " / ".

export const SPEAKER_SEPARATOR = " / ";

const NO_SPACE_RANGES: [number, number][] = [
  [0x3040, 0x30ff],
  [0x3400, 0x9fff],
  [0xf900, 0xfaff],
  [0xff61, 0xff9f],
  [0x0e00, 0x0e7f],
  [0x0e80, 0x0eff],
  [0x1780, 0x17ff],
  [0x1000, 0x109f],
  [0xac00, 0xd7af],
];

export function isNoSpaceCodePoint(codePoint: number | undefined): boolean {
  if (codePoint === undefined) return false;
  return NO_SPACE_RANGES.some(([lo, hi]) => codePoint >= lo && codePoint <= hi);
}

function lastCodePoint(text: string): number | undefined {
  const chars = Array.from(text.slice(-2));
  return chars.length ? chars[chars.length - 1].codePointAt(0) : undefined;
}

/** A then B: with the separator as given, else by the script rule after trimming the seam. */
export function joinCueTextPair(a: string, b: string, separator?: string): string {
  if (separator !== undefined) return a + separator + b;
  const left = a.trimEnd();
  const right = b.trimStart();
  if (!left) return right;
  if (!right) return left;
  if (isNoSpaceCodePoint(lastCodePoint(left)) || isNoSpaceCodePoint(right.codePointAt(0))) return left + right;
  return `${left} ${right}`;
}

/** Folds the pair rule over a list, left to right. */
export function joinCueTexts(texts: string[], separator?: string): string {
  if (texts.length === 0) return "";
  return texts.slice(1).reduce((acc, text) => joinCueTextPair(acc, text, separator), texts[0]);
}
