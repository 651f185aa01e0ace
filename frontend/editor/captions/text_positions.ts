// The cue commands count positions in Unicode scalar values; a text field's
// caret and selection count UTF-16 code units.

/** The scalar-value position of a UTF-16 offset; an offset inside a surrogate pair counts the pair as before it. */
export function toScalarPosition(text: string, utf16Offset: number): number {
  let scalars = 0;
  for (let i = 0; i < utf16Offset && i < text.length; scalars++) {
    const code = text.charCodeAt(i);
    i += code >= 0xd800 && code <= 0xdbff && i + 1 < text.length ? 2 : 1;
  }
  return scalars;
}
