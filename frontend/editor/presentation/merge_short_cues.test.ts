// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mergeShortCuePairs, mergeShortCues, speakerFromClauseGroups, type PresentationCue } from "./merge_short_cues";
import type { MergeOptions } from "./merge_options";

const options: MergeOptions = {
  enabled: true,
  minCueMs: 1000,
  maxCueMs: 6000,
  maxLines: 1,
  maxCharsPerLine: 42,
  hardPauseMs: 800,
  speakerSeparator: " / ",
};

const cue = (id: string, startTime: number, duration: number, content: string, clauseGroupId?: string) => ({
  id,
  startTime,
  duration,
  content,
  clauseGroupId,
  color: "#fff",
});

const speakers = speakerFromClauseGroups({
  m: [
    { id: "g1", mediaId: "m", envelope: { start: 0, end: 1 }, sentenceIndex: 0, revision: 1, speakerId: "A" },
    { id: "g2", mediaId: "m", envelope: { start: 1, end: 3 }, sentenceIndex: 0, revision: 1, speakerId: "B" },
    { id: "g3", mediaId: "m", envelope: { start: 1, end: 3 }, sentenceIndex: 0, revision: 1, speakerId: "A" },
    { id: "g4", mediaId: "m", envelope: { start: 1, end: 3 }, sentenceIndex: 0, revision: 1 },
  ],
});

// 14 + 1 + 15 = 30 graphemes joined.
const SHORT = "Short cue here";
const LONG = "then a long one";

describe("mergeShortCues", () => {
  it("merges a 0.6 s cue into the next one of the same speaker after a 0.3 s gap", () => {
    const out = mergeShortCues([cue("a", 10, 0.6, SHORT, "g1"), cue("b", 10.9, 2, LONG, "g3")], speakers, options);
    expect(out).toEqual([
      {
        id: "a+b",
        startTime: 10,
        duration: expect.closeTo(2.9, 9),
        content: `${SHORT} ${LONG}`,
        clauseGroupId: "g1",
        color: "#fff",
        _presentationSource: "merge",
      },
    ]);
  });

  it.each([
    ["a gap of 0.9 s", [cue("a", 10, 0.6, SHORT), cue("b", 11.5, 2, LONG)]],
    ["a gap of exactly 0.8 s", [cue("a", 10, 0.5, SHORT), cue("b", 11.3, 2, LONG)]],
    ["a first cue of 1 s", [cue("a", 10, 1, SHORT), cue("b", 11, 2, LONG)]],
    ["a span over 6 s", [cue("a", 10, 0.6, SHORT), cue("b", 10.7, 5.5, LONG)]],
    ["a joined text over the budget", [cue("a", 10, 0.6, SHORT), cue("b", 10.7, 2, `${LONG} and more words`)]],
  ])("keeps both cues with %s", (_, cues) => {
    expect(mergeShortCues(cues, speakers, options)).toEqual(cues);
  });

  it("joins two speakers with the separator, which counts towards the budget", () => {
    const pair = [cue("a", 10, 0.6, SHORT, "g1"), cue("b", 10.9, 2, LONG, "g2")];
    expect(mergeShortCues(pair, speakers, options)[0].content).toBe(`${SHORT} / ${LONG}`);
    // Joined by a blank the pair is 30 graphemes, by " / " 32: a budget of 31 takes only the first.
    const tight = { ...options, maxCharsPerLine: 31 };
    expect(mergeShortCues(pair, speakers, tight)).toHaveLength(2);
    expect(mergeShortCues([pair[0], cue("b", 10.9, 2, LONG, "g3")], speakers, tight)).toHaveLength(1);
  });

  it("counts a cue without a group and one whose group has no speaker as the same speaker", () => {
    const out = mergeShortCues([cue("a", 0, 0.5, "x"), cue("b", 0.6, 1, "y", "g4")], speakers, options);
    expect(out.map((c) => c.content)).toEqual(["x y"]);
  });

  it("never considers a merged cue again, and shows a short last cue as it is", () => {
    const cues = [cue("a", 0, 0.5, "a"), cue("b", 0.6, 0.5, "b"), cue("c", 1.2, 0.5, "c"), cue("d", 1.8, 0.4, "d")];
    expect(mergeShortCues(cues, speakers, options).map((c) => c.id)).toEqual(["a+b", "c+d"]);
    expect(mergeShortCues(cues.slice(0, 3), speakers, options).map((c) => c.id)).toEqual(["a+b", "c"]);
  });

  it("returns the cues unchanged when disabled", () => {
    const cues = [cue("a", 0, 0.5, "a"), cue("b", 0.6, 1, "b")];
    expect(mergeShortCues(cues, speakers, { ...options, enabled: false })).toBe(cues);
  });

  it("joins Japanese cues without a blank and keeps a comma at the seam", () => {
    const ja = mergeShortCues([cue("a", 0, 0.5, "東京で"), cue("b", 0.6, 1, "会いましょう")], speakers, options);
    expect(ja[0].content).toBe("東京で会いましょう");
    const en = mergeShortCues([cue("a", 0, 0.5, "Well,"), cue("b", 0.6, 1, "yes")], speakers, options);
    expect(en[0].content).toBe("Well, yes");
  });
});

describe("mergeShortCuePairs", () => {
  const source = [cue("a", 10, 0.6, SHORT, "g1"), cue("b", 10.9, 2, LONG, "g3"), cue("c", 20, 2, "later")];

  it("merges two translation cues under a merging source pair into one in the first's place", () => {
    const translation = [
      cue("ta", 10, 0.6, "Kurz", "tg1"),
      cue("tb", 10.9, 2, "dann lang", "tg3"),
      cue("tc", 20, 2, "später", "tg9"),
    ];
    const out = mergeShortCuePairs({ source, translation }, speakers, options);
    expect(out.source.map((c) => c.id)).toEqual(["a+b", "c"]);
    expect(out.translation).toEqual([
      expect.objectContaining({
        id: "ta+tb",
        content: "Kurz dann lang",
        clauseGroupId: "g1",
        startTime: 10,
        duration: expect.closeTo(2.9, 9),
        _presentationSource: "merge",
      }),
      translation[2],
    ]);
  });

  it("leaves a single translation cue under a merging pair as it is", () => {
    const translation = [cue("t", 10, 2.9, "Alles")];
    const out = mergeShortCuePairs({ source, translation }, speakers, options);
    expect(out.source.map((c) => c.id)).toEqual(["a+b", "c"]);
    expect(out.translation).toEqual(translation);
  });

  it("merges neither track when the translation would overflow its budget", () => {
    const translation = [cue("ta", 10, 0.6, "Kurz und lang"), cue("tb", 10.9, 2, "dann sehr lang")];
    const out = mergeShortCuePairs({ source, translation }, speakers, { ...options, translationMaxCharsPerLine: 20 });
    expect(out.source).toEqual(source);
    expect(out.translation).toEqual(translation);
  });

  it("joins the translations with the separator when the source speakers differ", () => {
    const twoSpeakers = [cue("a", 10, 0.6, SHORT, "g1"), cue("b", 10.9, 2, LONG, "g2")];
    const translation = [cue("ta", 10, 0.6, "Kurz"), cue("tb", 10.9, 2, "lang")];
    const out = mergeShortCuePairs({ source: twoSpeakers, translation }, speakers, options);
    expect(out.translation.map((c) => c.content)).toEqual(["Kurz / lang"]);
  });

  it("drops the merged translation's group when its source pair has none", () => {
    const plain = [cue("a", 0, 0.5, "a"), cue("b", 0.6, 1, "b")];
    const translation = [cue("ta", 0, 0.5, "x", "tg"), cue("tb", 0.6, 1, "y", "tg")];
    const out = mergeShortCuePairs({ source: plain, translation }, speakers, options);
    expect(out.translation[0]).not.toHaveProperty("clauseGroupId");
  });

  it("uses each translation cue for one merge only", () => {
    const four = [cue("a", 0, 0.5, "a"), cue("b", 0.6, 0.5, "b"), cue("c", 1.2, 0.5, "c"), cue("d", 1.8, 0.5, "d")];
    // The long translation cue overlaps both pairs; the second pair finds only "t2".
    const translation = [cue("t0", 0, 0.5, "x"), cue("t1", 0.6, 1, "y"), cue("t2", 1.8, 0.5, "z")];
    const out = mergeShortCuePairs({ source: four, translation }, speakers, options);
    expect(out.source.map((c) => c.id)).toEqual(["a+b", "c+d"]);
    expect(out.translation.map((c) => c.id)).toEqual(["t0+t1", "t2"]);
  });
});

// The generic keeps a caller's own cue type.
const _typed: PresentationCue[] = mergeShortCues([cue("a", 0, 1, "a")], speakers, options);
void _typed;
