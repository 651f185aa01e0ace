import { describe, expect, it } from "vitest";
import { buildDesiredTakes } from "./take_derivation";
import type { TakeGroup, TakeOverride } from "./types";

const g = (id: string, start: number, end: number, speakerId?: string): TakeGroup => ({
  id,
  envelope: { start, end },
  ...(speakerId ? { speakerId } : {}),
});

const takes = (groups: TakeGroup[], overrides: TakeOverride[] = []) =>
  buildDesiredTakes({ groups, overrides }).map((t) => `${t.origin}:${t.clauseGroupIds.join(",")}`);

describe("buildDesiredTakes", () => {
  it.each([
    ["0.9 s and 3 s, 0.5 s apart", [g("a", 0, 0.9, "S"), g("b", 1.4, 4.4, "S")], ["auto:a,b"]],
    ["0.9 s and 3 s, 0.8 s apart", [g("a", 0, 0.9, "S"), g("b", 1.7, 4.7, "S")], ["auto:a", "auto:b"]],
    ["1.2 s and 3 s, 0.1 s apart", [g("a", 0, 1.2, "S"), g("b", 1.3, 4.3, "S")], ["auto:a", "auto:b"]],
    ["3 s then 0.5 s, 0.3 s apart", [g("a", 0, 3, "S"), g("b", 3.3, 3.8, "S")], ["auto:a,b"]],
    ["short and overlapping, two speakers", [g("a", 0, 0.5, "S1"), g("b", 0.4, 0.8, "S2")], ["auto:a", "auto:b"]],
    ["two groups without a speaker", [g("a", 0, 0.5), g("b", 0.6, 0.9)], ["auto:a,b"]],
    ["no speaker beside a speaker", [g("a", 0, 0.5), g("b", 0.6, 0.9, "S1")], ["auto:a", "auto:b"]],
    ["an overlap counts as a short gap", [g("a", 0, 0.9, "S"), g("b", 0.5, 3, "S")], ["auto:a,b"]],
    ["unsorted input", [g("b", 5, 6, "S"), g("a", 0, 0.5, "S")], ["auto:a", "auto:b"]],
    ["nothing", [], []],
  ])("%s", (_, groups, expected) => {
    expect(takes(groups)).toEqual(expected);
  });

  // a, b, c form one auto take; d is a take of its own.
  const run = [g("a", 0, 0.5, "S"), g("b", 0.6, 0.9, "S"), g("c", 1.0, 1.5, "S"), g("d", 5, 9, "S")];

  it.each<[string, TakeOverride[], string[]]>([
    [
      "a merge takes in every group of the takes it touches",
      [{ kind: "merge", clauseGroupIds: ["c", "d"] }],
      ["manual:a,b,c,d"],
    ],
    ["a merge whose ids were all deleted", [{ kind: "merge", clauseGroupIds: ["x", "y"] }], ["auto:a,b,c", "auto:d"]],
    ["a merge with one surviving id", [{ kind: "merge", clauseGroupIds: ["d", "x"] }], ["auto:a,b,c", "auto:d"]],
    [
      "a split in the middle of a three-group take",
      [{ kind: "split", clauseGroupId: "b" }],
      ["auto:a", "auto:b", "auto:c", "auto:d"],
    ],
    ["a split at the start", [{ kind: "split", clauseGroupId: "a" }], ["auto:a", "auto:b,c", "auto:d"]],
    ["a split on a one-group take", [{ kind: "split", clauseGroupId: "d" }], ["auto:a,b,c", "auto:d"]],
    ["a split on a deleted group", [{ kind: "split", clauseGroupId: "x" }], ["auto:a,b,c", "auto:d"]],
    [
      "splits run before merges whatever their stored order",
      [
        { kind: "merge", clauseGroupIds: ["a", "b"] },
        { kind: "split", clauseGroupId: "b" },
      ],
      ["manual:a,b", "auto:c", "auto:d"],
    ],
  ])("%s", (_, overrides, expected) => {
    expect(takes(run, overrides)).toEqual(expected);
  });
});
