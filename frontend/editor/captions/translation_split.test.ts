import { describe, expect, it } from "vitest";
import { splitTranslationText } from "./translation_split";

describe("splitTranslationText", () => {
  it.each([
    ["11 code units at 40 % cut after 4", "abcd efghij", 0.4, ["abcd", "efghij"]],
    ["an emoji across the cut stays whole", "abc😀 efghi", 0.4, ["abc", "😀 efghi"]],
    ["a flag of two pairs stays whole", "ab🇫🇷cdefg", 0.3, ["ab", "🇫🇷cdefg"]],
    ["an accent stays on its letter", "cafe\u0301 noir", 0.45, ["cafe\u0301", "noir"]],
    ["all in the first part", "tout", 1, ["tout", ""]],
  ])("%s", (_name, text, ratio, parts) => {
    expect(splitTranslationText(text, ratio)).toEqual(parts);
  });
});
