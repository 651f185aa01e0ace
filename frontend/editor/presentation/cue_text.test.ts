// @vitest-environment node
import { describe, expect, it } from "vitest";
import { stripClauseEnding } from "./cue_text";

const on = { stripTrailingClausePunctuation: true };

describe("stripClauseEnding", () => {
  it.each([
    ["Hello:", "Hello"],
    ["Hello, ; ", "Hello"],
    ["one, two", "one, two"],
    ["Stop.", "Stop."],
    ["Why?,", "Why?"],
    ["东京，", "东京"],
    ["東京、 ：", "東京"],
    ["  ", ""],
  ])("%j shows as %j", (text, shown) => {
    expect(stripClauseEnding(text, on)).toBe(shown);
  });

  it("leaves the stored text exactly, blanks included, when off", () => {
    expect(stripClauseEnding("Hello,  ", { stripTrailingClausePunctuation: false })).toBe("Hello,  ");
  });
});
