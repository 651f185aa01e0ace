import { describe, expect, it } from "vitest";
import { markRanges } from "./marked_text";

describe("markRanges", () => {
  it.each([
    ["Red red RED", "red", ["[Red]", " ", "[red]", " ", "[RED]"]],
    ["<b>bold</b>", "<b>", ["[<b>]", "bold</b>"]],
    ["nothing", "", ["nothing"]],
  ])("%s for %s", (text, search, parts) => {
    expect(markRanges(text, search).map((p) => (p.marked ? `[${p.text}]` : p.text))).toEqual(parts);
  });
});
