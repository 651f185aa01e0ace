import { describe, expect, it } from "vitest";
import { offeredLanguages, overLanguageLimit, progressLabel, withRecent } from "./translate_languages";

describe("the Translate menu's languages", () => {
  it("puts recent ones first, tags cached ones, and never offers a source language", () => {
    const offered = offeredLanguages(["fr", "en", "de"], new Set(["en"]), new Set(["de"]));
    expect(offered.slice(0, 3)).toEqual([
      { code: "fr", name: "French", tag: "Recent" },
      { code: "de", name: "German", tag: "Cached" },
      { code: "es", name: "Spanish" },
    ]);
    expect(offered.map((l) => l.code)).not.toContain("en");
    expect(offered).toHaveLength(17);
  });

  it.each([
    [["es", "fr", "de"], "it", true],
    [["es", "fr", "de"], "fr", false],
    [["es", "fr"], "it", false],
  ])("with %j, choosing %s is refused: %s", (used, code, refused) => {
    expect(overLanguageLimit(new Set(used), code)).toBe(refused);
  });

  it("keeps the last five chosen, newest first", () => {
    const recent = ["es", "fr", "de", "it", "pt", "ja"].reduce<string[]>((list, code) => withRecent(list, code), []);
    expect(recent).toEqual(["ja", "pt", "it", "de", "fr"]);
    expect(withRecent(recent, "it")).toEqual(["it", "ja", "pt", "de", "fr"]);
  });

  it.each([
    [null, "Translating..."],
    [{ completed: 3, total: 10 }, "Translating 3/10..."],
    [{ completed: 12, total: 10 }, "Translating 10/10..."],
  ])("progress %j reads %s", (progress, label) => {
    expect(progressLabel(progress)).toBe(label);
  });
});
