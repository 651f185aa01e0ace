import { afterEach, describe, expect, it, vi } from "vitest";
import { cue } from "../testing/fixtures";
import type { TextCommands } from "../native_commands";
import { alignTranslationToGroup, fold } from "./align_translation";
import { buildSourceSplitElements, buildTimingGrid, buildTranslationElements, replaceGroupCues } from "./timing_grid";

afterEach(() => vi.restoreAllMocks());

const config = { sourceLanguage: "es", maxLines: 1, maxCharsPerLine: 10 };

/** Scripted commands: natural cuts and per-count replies. */
function commands(natural: string[], aligned: (text: string, n: number) => string[]): TextCommands & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    segmentTranslationText: async () => natural,
    alignTextToCount: async (text, n) => {
      log.push(`align ${n}`);
      return aligned(text, n);
    },
    joinCueTexts: async (texts) => texts.join(" "),
  };
}

const evenly = (text: string, n: number) => {
  const words = text.split(" ");
  const out: string[] = [];
  const per = Math.ceil(words.length / n);
  for (let i = 0; i < words.length; i += per) out.push(words.slice(i, i + per).join(" "));
  return out;
};

describe("alignTranslationToGroup", () => {
  const group = (n: number) => Array.from({ length: n }, (_, i) => cue(`c${i}`, i, 1, { content: `s${i}` }));

  it("forces a natural 2 into the group's 3 cues", async () => {
    const cmd = commands(["a b", "c"], (t, n) => evenly(t, n));
    const r = await alignTranslationToGroup(cmd, {
      groupElements: group(3),
      translatedText: "a b c",
      translationSegmentationConfig: config,
    });
    expect(r).toEqual({ translationSegments: ["a", "b", "c"], sourceSplit: null });
  });

  it("keeps the natural cut and logs when forcing still gives the wrong count", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const cmd = commands(["a b", "c"], () => ["a b", "c"]);
    const r = await alignTranslationToGroup(cmd, {
      groupElements: group(3),
      translatedText: "a b c",
      translationSegmentationConfig: config,
    });
    expect(r).toEqual({ translationSegments: ["a b", "c"], sourceSplit: null });
    expect(warn).toHaveBeenCalledWith("[subtitle] translation alignment fallback (rebalance-count-mismatch)", {
      sourceCueCount: 3,
      forced: 2,
      natural: 2,
    });
  });

  it("fits 4 natural segments into 2 cues when every piece is within budget", async () => {
    const cmd = commands(["aa", "bb", "cc", "dd"], (t, n) => evenly(t, n));
    const r = await alignTranslationToGroup(cmd, {
      groupElements: group(2),
      translatedText: "aa bb cc dd",
      translationSegmentationConfig: config,
    });
    expect(r).toEqual({ translationSegments: ["aa bb", "cc dd"], sourceSplit: null });
  });

  it("re-cuts the source when the translation cannot fit", async () => {
    const long = "aaaaaaaaa bbbbbbbbb ccccccccc";
    const cmd = commands(long.split(" "), (t, n) => evenly(t, n));
    const r = await alignTranslationToGroup(cmd, {
      groupElements: [cue("x", 0, 2, { content: "one two" }), cue("y", 2, 2, { content: "three" })],
      translatedText: long,
      translationSegmentationConfig: config,
    });
    expect(r).toEqual({ translationSegments: long.split(" "), sourceSplit: ["one", "two", "three"] });
  });

  it("folds to a common count as the last rung", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const long = "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd";
    // Source re-cut gives 2 of the 4 wanted; repacking the translation to 2 gives 3.
    const cmd = commands(long.split(" "), (t, n) =>
      t === long ? (n === 2 ? ["p", "q", "r"] : evenly(t, n)) : ["s1", "s2"],
    );
    const r = await alignTranslationToGroup(cmd, {
      groupElements: [cue("x", 0, 2, { content: "one" }), cue("y", 2, 2, { content: "two" })],
      translatedText: long,
      translationSegmentationConfig: config,
    });
    expect(r).toEqual({ translationSegments: ["p", "q r"], sourceSplit: ["s1", "s2"] });
    expect(warn.mock.calls[0][0]).toBe("[subtitle] translation alignment fallback (folded-to-common-count)");
  });

  it("handles empty and single-cue groups", async () => {
    const cmd = commands([], () => []);
    expect(
      await alignTranslationToGroup(cmd, {
        groupElements: [],
        translatedText: "x",
        translationSegmentationConfig: config,
      }),
    ).toEqual({
      translationSegments: [],
      sourceSplit: null,
    });
    expect(
      await alignTranslationToGroup(cmd, {
        groupElements: group(1),
        translatedText: "whole",
        translationSegmentationConfig: config,
      }),
    ).toEqual({
      translationSegments: ["whole"],
      sourceSplit: null,
    });
  });

  it("folds a list to r items, joining the rest into the last", async () => {
    expect(
      await fold(
        commands([], () => []),
        ["a", "b", "c", "d"],
        2,
      ),
    ).toEqual(["a", "b c d"]);
  });
});

describe("timing grid", () => {
  it("gives 2 + 3 slots over elements of weights 1 and 3", () => {
    const grid = buildTimingGrid([cue("a", 0, 2, { content: "x" }), cue("b", 2, 3, { content: "x y z" })], 5);
    expect(grid.map((s) => s.templateElement.id)).toEqual(["a", "a", "b", "b", "b"]);
    expect(grid.map((s) => [s.startTime, s.duration])).toEqual([
      [0, 1],
      [1, 1],
      [2, 1],
      [3, 1],
      [4, 1],
    ]);
  });

  it("covers elements 0-1 and 2-4 with 2 slots over 5", () => {
    const els = [0, 1, 2, 3, 4].map((i) => cue(`e${i}`, i, 1));
    const grid = buildTimingGrid(els, 2);
    expect(grid.map((s) => [s.templateElement.id, s.startTime, s.duration])).toEqual([
      ["e0", 0, 2],
      ["e2", 2, 3],
    ]);
    expect(buildTimingGrid(els, 0)).toEqual([]);
  });

  it("builds translation and source-split cues on the grid", () => {
    const els = [cue("a", 0, 2, { content: "one two" })];
    const tr = buildTranslationElements(els, ["uno", "dos"], 454);
    expect(tr.map((e) => [e.name, e.content, e.startTime, e.duration, e.transform?.position.y])).toEqual([
      ["Translation 1", "uno", 0, 1, 454],
      ["Translation 2", "dos", 1, 1, 454],
    ]);
    expect(new Set(tr.map((e) => e.id)).size).toBe(2);
    const split = buildSourceSplitElements(els, ["one", "two"]);
    expect(split.map((e) => [e.name, e.content])).toEqual([
      ["Subtitle", "one"],
      ["Subtitle", "two"],
    ]);
    const tracks = [
      {
        id: "s",
        name: "S",
        type: "text" as const,
        elements: [cue("z", 5, 1, { clauseGroupId: "h" }), cue("a", 0, 2, { clauseGroupId: "g" })],
      },
    ];
    expect(replaceGroupCues(tracks, "s", undefined, "g", split, []).source.map((e) => e.content)).toEqual([
      "one",
      "two",
      "z",
    ]);
  });
});
