import { describe, expect, it } from "vitest";
import { reconcileTakes } from "./take_matching";
import type { DubTake, TakeGroup } from "./types";

const groups: TakeGroup[] = [
  { id: "g1", envelope: { start: 1, end: 1.5 } },
  { id: "g10", envelope: { start: 1.6, end: 4.2 } },
  { id: "g2", envelope: { start: 6, end: 7 } },
];
const groupsById = new Map(groups.map((g) => [g.id, g]));

const ready = (clauseGroupIds: string[], extra: Partial<DubTake> = {}): DubTake => ({
  id: clauseGroupIds[0],
  clauseGroupIds,
  origin: "manual",
  status: "ready",
  targetDurationMs: 1,
  audioArtifactPath: "/dub/take.mp3",
  legacyKey: 7,
  ...extra,
});

describe("reconcileTakes", () => {
  it("matches by sorted ids, keeping every stored field but id, groups and target", () => {
    const [take] = reconcileTakes({
      desired: [{ clauseGroupIds: ["g1", "g10"], origin: "auto" }],
      persisted: [ready(["g10", "g1"])],
      groupsById,
    });
    expect(take).toEqual({ ...ready(["g1", "g10"]), targetDurationMs: 3200 });
  });

  it("drops a stored take whose groups now form another take; the new takes start idle", () => {
    const result = reconcileTakes({
      desired: [
        { clauseGroupIds: ["g1"], origin: "auto" },
        { clauseGroupIds: ["g10", "g2"], origin: "manual" },
        { clauseGroupIds: ["gone"], origin: "auto" },
      ],
      persisted: [ready(["g1", "g10"]), ready(["g2"])],
      groupsById,
    });
    expect(result).toEqual([
      { id: "g1", clauseGroupIds: ["g1"], targetDurationMs: 500, origin: "auto", status: "idle" },
      { id: "g10", clauseGroupIds: ["g10", "g2"], targetDurationMs: 5400, origin: "manual", status: "idle" },
      { id: "gone", clauseGroupIds: ["gone"], targetDurationMs: 0, origin: "auto", status: "idle" },
    ]);
  });
});
