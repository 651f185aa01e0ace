import { describe, expect, it } from "vitest";
import { graphemeCount } from "../../editor_core/alignment/grapheme_count";
import { cue } from "../../editor_core/testing/fixtures";
import type { CueListItem } from "./cue_list";
import { cueWarning, GraphemeCounter, stepWarning } from "./cue_warnings";

const item = (content: string, duration = 2, translation?: string, start = 0): CueListItem => ({
  index: 1,
  element: cue(`c${start}`, start, duration, { content }),
  trackId: "t",
  translationTrackId: translation === undefined ? undefined : "tr",
  translationElement: translation ? cue("x", start, duration, { content: translation }) : undefined,
});
const strip = { stripTrailingClausePunctuation: true };
const budgets = { source: 42, translation: 42 };

describe("cueWarning", () => {
  it.each([
    ["999 ms", item("ok", 0.999), { isDurationOutOfRange: true }],
    ["1000 ms", item("ok", 1), { hasWarning: false }],
    ["7000 ms", item("ok", 7), { hasWarning: false }],
    ["7001 ms", item("ok", 7.001), { isDurationOutOfRange: true }],
    ["43 graphemes", item("a".repeat(43)), { isSourceOverLimit: true }],
    ["42 graphemes and a trailing comma", item(`${"a".repeat(42)},`), { hasWarning: false }],
    ["42 emoji of several code points", item("👩‍👩‍👧".repeat(42)), { hasWarning: false }],
    ["a long translation", item("ok", 2, "b".repeat(43)), { isTranslationOverLimit: true, isSourceOverLimit: false }],
  ])("%s", (_name, it_, expected) => {
    expect(cueWarning(it_, budgets, strip)).toMatchObject(expected);
  });

  it("flags only durations without budgets", () => {
    expect(cueWarning(item("a".repeat(99), 0.5, "b".repeat(99)), { source: null, translation: null }, strip)).toEqual({
      isSourceOverLimit: false,
      isTranslationOverLimit: false,
      isDurationOutOfRange: true,
      hasWarning: true,
    });
  });

  it("counts the comma when the strip is off", () => {
    expect(cueWarning(item(`${"a".repeat(42)},`), budgets, { stripTrailingClausePunctuation: false })).toMatchObject({
      isSourceOverLimit: true,
    });
  });
});

describe("GraphemeCounter", () => {
  it.each([
    ["plain ASCII", "Harbour lights, 10:45!", 22],
    ["Latin", "Łódź, Straße, façade", 20],
    ["Cyrillic", "Привет, мир", 11],
    ["CJK", "中文字幕", 4],
    ["a combining accent", "cafe\u0301", 4],
    ["a Cyrillic combining mark", "и\u0306 и\u0483", 3],
    ["CR LF", "a\r\nb", 3],
    ["Hangul jamo", "\u1100\u1161\u11a8", 1],
    ["a flag", "🇺🇦 ok", 4],
  ])("counts %s as the segmenter does", (_name, text, n) => {
    expect(new GraphemeCounter().count(text)).toBe(n);
    expect(graphemeCount(text)).toBe(n);
  });

  it("keeps a text counted across one generation change", () => {
    const counter = new GraphemeCounter();
    expect(counter.count("keep")).toBe(4);
    for (let i = 0; i < 10_000; i++) counter.count(`t${i}`);
    expect(counter.count("keep")).toBe(4);
  });
});

describe("stepWarning", () => {
  const flagged = [item("a", 0.5, undefined, 1), item("b", 0.5, undefined, 5), item("c", 0.5, undefined, 9)];
  it.each([
    ["next", 5, 9],
    ["next", 9, 1],
    ["previous", 5, 1],
    ["previous", 1, 9],
  ] as const)("%s from %i s goes to %i s", (direction, t, start) => {
    expect(stepWarning(flagged, t, direction)?.element.startTime).toBe(start);
  });
});
