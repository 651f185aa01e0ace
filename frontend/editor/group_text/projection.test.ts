import { describe, expect, it } from "vitest";
import { cue } from "../../editor_core/testing/fixtures";
import type { SegmentationConfig } from "../../editor_core/stores/subtitle_segmentation";
import { applyProjectionPlan, planGroupTextProjection, type ProjectionInput } from "./projection";
import { fakeTextAdapter } from "./testing";

const config = (maxCharsPerLine: number, maxLines = 1): SegmentationConfig => ({
  sourceLanguage: "en",
  maxLines,
  maxCharsPerLine,
});
const group = (...texts: string[]) =>
  texts.map((content, i) => cue(`c${i}`, i * 2, 2, { content, clauseGroupId: "g" }));

describe("planGroupTextProjection", () => {
  const cases: {
    name: string;
    input: Omit<ProjectionInput, "native">;
    kind: "stamp" | "reflow";
    texts: string[];
  }[] = [
    {
      name: "changed cues within budget are stamped, even beside an over-budget cue",
      input: {
        groupCues: group("an unchanged cue far over the budget", "bb"),
        config: config(10),
        userBoundaries: { contents: ["an unchanged cue far over the budget", "cc dd"], changedIndexes: [1] },
      },
      kind: "stamp",
      texts: ["an unchanged cue far over the budget", "cc dd"],
    },
    {
      name: "a translation edit keeps the user's boundaries whatever their length",
      input: {
        groupCues: group("x", "y"),
        config: config(10),
        userBoundaries: { contents: ["a translation far over the budget", "y"], changedIndexes: [0] },
        preserveCueCount: true,
      },
      kind: "stamp",
      texts: ["a translation far over the budget", "y"],
    },
    {
      name: "over budget with no more segments than cues: re-aligned onto the same cues",
      input: {
        groupCues: group("one", "two"),
        config: config(10),
        userBoundaries: { contents: ["one two three four five six", "seven"], changedIndexes: [0] },
      },
      kind: "stamp",
      texts: ["one two three four", "five six seven"],
    },
    {
      name: "more segments than cues but the text fits the old count",
      input: { groupCues: group("x", "y"), config: config(20), text: "Ab cd. Ef gh. Ij kl." },
      kind: "stamp",
      texts: ["Ab cd. Ef", "gh. Ij kl."],
    },
    {
      name: "more segments than fit: re-cut into as many cues as segments",
      input: { groupCues: group("x"), config: config(10), text: "Alpha beta. Gamma delta. Epsilon zeta." },
      kind: "reflow",
      texts: ["Alpha beta.", "Gamma delta.", "Epsilon zeta."],
    },
    {
      name: "emptying one cue stamps the empty text and keeps the count",
      input: {
        groupCues: group("one", "two"),
        config: config(10),
        userBoundaries: { contents: ["one", ""], changedIndexes: [1] },
      },
      kind: "stamp",
      texts: ["one", ""],
    },
    {
      name: "a blank group text empties every cue",
      input: { groupCues: group("one", "two"), config: config(10), text: "   " },
      kind: "stamp",
      texts: ["", ""],
    },
  ];

  it.each(cases)("$name", async ({ input, kind, texts }) => {
    const plan = await planGroupTextProjection({ ...input, native: fakeTextAdapter });
    expect(plan.kind).toBe(kind);
    const next = applyProjectionPlan(input.groupCues, plan);
    expect(next.map((c) => c.content)).toEqual(texts);
    expect(plan.normalizedText).toBe(await fakeTextAdapter.joinTexts(texts));
  });

  it("re-cuts on the group's timing grid with new ids", async () => {
    const cues = group("x");
    const plan = await planGroupTextProjection({
      groupCues: cues,
      config: config(10),
      native: fakeTextAdapter,
      text: "Alpha beta. Gamma delta.",
    });
    const next = applyProjectionPlan(cues, plan);
    expect(next.map((c) => [c.startTime, c.duration, c.clauseGroupId])).toEqual([
      [0, 1, "g"],
      [1, 1, "g"],
    ]);
    expect(new Set([...next.map((c) => c.id), "c0"]).size).toBe(3);
  });

  it("keeps an unchanged stamped cue as the same object", async () => {
    const cues = group("one", "two");
    const next = applyProjectionPlan(cues, { kind: "stamp", contents: ["one"], normalizedText: "one" });
    expect(next[0]).toBe(cues[0]);
    expect(next[1].content).toBe("");
  });

  it.each([
    [{ groupCues: [], text: "a" }, "planGroupTextProjection: empty clause group"],
    [
      { groupCues: group("a", "b"), userBoundaries: { contents: ["a"], changedIndexes: [0] } },
      "planGroupTextProjection: userBoundaries length mismatch",
    ],
    [{ groupCues: group("a") }, "planGroupTextProjection: either userBoundaries or text is required"],
  ])("rejects %#", async (input, message) => {
    await expect(planGroupTextProjection({ config: null, native: fakeTextAdapter, ...input })).rejects.toThrow(message);
  });
});
