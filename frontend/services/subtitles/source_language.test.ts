import { describe, expect, it } from "vitest";
import type { TimedTokenInput } from "../../platform/commands";
import { detectScriptLanguage, resolveSourceLanguage } from "./source_language";

const word = (text: string, type: TimedTokenInput["type"] = "word"): TimedTokenInput => ({
  token: text,
  type,
  start: 0,
  end: 1,
});
const repeat = (ch: string, n: number) => ch.repeat(n);

describe("source language", () => {
  it.each([
    ["25 Thai and 30 Latin characters", [word(repeat("ก", 25)), word(repeat("a", 30))], null],
    ["10 hiragana and 15 ideographs", [word(repeat("あ", 10)), word(repeat("漢", 15))], "ja"],
    ["19 Cyrillic characters", [word(repeat("д", 19))], null],
    ["20 Cyrillic characters", [word(repeat("д", 20))], "ru"],
    ["20 ideographs", [word(repeat("漢", 20))], "zh"],
    ["a tie of Hangul and Arabic goes to Korean", [word(repeat("한", 12)), word(repeat("ع", 12))], "ko"],
    ["punctuation tokens are not counted", [word(repeat("д", 19)), word("д", "punctuation")], null],
  ])("%s", (_, tokens, expected) => {
    expect(detectScriptLanguage(tokens)).toBe(expected);
  });

  it("falls back to the detected language, then the request, then English", () => {
    const latin = [word("hello")];
    expect(resolveSourceLanguage({ tokens: latin, detectedLanguage: "es-ES", artifactLanguage: "fr" })).toBe("es");
    expect(resolveSourceLanguage({ tokens: latin, detectedLanguage: "xx-unknown" })).toBe("xx-unknown");
    expect(resolveSourceLanguage({ tokens: latin, artifactLanguage: "de" })).toBe("de");
    expect(resolveSourceLanguage({ tokens: latin, artifactLanguage: "auto" })).toBe("en");
  });
});
