// A text adapter and native port that stand in for the join, segment and
// align commands in tests: words joined by spaces, sentences as segments,
// words dealt evenly onto the pieces.
import type { ClauseGroupRecord } from "../../editor_core/model";
import type { InvokeFake } from "../../editor_core/testing/editor_harness";
import type { TextAdapter } from "./projection";

const join = (texts: string[]) =>
  texts
    .map((t) => t.trim())
    .filter(Boolean)
    .join(" ");
const segment = (text: string) => (text.trim() ? text.trim().split(/(?<=[.!?])\s+/u) : []);
function align(text: string, count: number): string[] {
  const words = text.trim().split(/\s+/u).filter(Boolean);
  const n = Math.min(count, words.length);
  const pieces: string[] = [];
  for (let k = 0, at = 0; k < n; k++) {
    const take = Math.ceil((words.length - at) / (n - k));
    pieces.push(words.slice(at, at + take).join(" "));
    at += take;
  }
  return pieces;
}

export const fakeTextAdapter: TextAdapter = {
  joinTexts: async (texts) => join(texts),
  segmentText: async (text) => segment(text),
  alignTextToCount: async (text, count) => align(text, count),
};

/** The same three commands behind a fake native port. */
export const fakeTextCommands: InvokeFake = (command, args) => {
  if (command === "join_cue_texts") return join(args.texts as string[]);
  if (command === "segment_translation_text") return segment(args.translatedText as string);
  if (command === "align_text_to_count") return align(args.text as string, args.targetCount as number);
  return null;
};

/** A clause-group record of media "m" at revision 1. */
export const groupRecord = (id: string, extra: Partial<ClauseGroupRecord> = {}): ClauseGroupRecord => ({
  id,
  mediaId: "m",
  envelope: { start: 0, end: 1 },
  sentenceIndex: 0,
  revision: 1,
  ...extra,
});
