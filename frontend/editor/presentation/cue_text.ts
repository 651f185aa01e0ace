// What the viewer reads of a cue: its text without the clause punctuation it
// ends on, when the user asked for that.

export interface CueTextOptions {
  stripTrailingClausePunctuation: boolean;
}

/** Commas, semicolons and colons, Latin and fullwidth; never a full stop, "?" or "!". */
const CLAUSE_PUNCTUATION = new Set([",", ";", ":", "\uFF0C", "\u3001", "\uFF1B", "\uFF1A"]);

export function stripClauseEnding(text: string, options: CueTextOptions): string {
  if (!options.stripTrailingClausePunctuation) return text;
  let out = text.trimEnd();
  while (out.length > 0 && CLAUSE_PUNCTUATION.has(out[out.length - 1])) out = out.slice(0, -1).trimEnd();
  return out;
}
