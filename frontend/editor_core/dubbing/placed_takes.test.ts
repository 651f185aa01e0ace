import { describe, expect, it } from "vitest";
import { clauseGroup, voicedTake } from "../testing/fixtures";
import { hasReadyDub } from "./has_ready_dub";
import { mixSegments, placedTakes, staleTakeCount } from "./placed_takes";
import type { DubTake } from "./types";

const group = clauseGroup;
const take = (id: string, extra: Partial<DubTake> = {}) =>
  voicedTake(id, { audioArtifactPath: `/data/dubbing/${id}.mp3`, ...extra });

describe("placedTakes", () => {
  const groups = { m1: [group("a", 4.2), group("b", 1.2345), group("c", 7), group("d", 9)], m2: [group("x", 3, "m2")] };

  it("keeps takes with audio that are ready or stale, placed at their earliest existing group", () => {
    const data = {
      m1: {
        speakerVoices: {},
        takes: [
          take("a", { clauseGroupIds: ["a", "b"] }),
          take("c", { status: "stale" }),
          take("d", { status: "generating" }),
          take("e", { status: "failed" }),
          take("f", { audioArtifactPath: undefined }),
          take("g", { clauseGroupIds: ["gone", "c"] }),
          take("h", { clauseGroupIds: ["gone"] }),
          take("i", { status: "idle" }),
        ],
      },
      m2: { takes: [take("x")] },
    };
    const placed = placedTakes(data, groups);
    expect(placed.map((p) => [p.mediaId, p.take.id, p.startSec])).toEqual([
      ["m1", "a", 1.2345],
      ["m1", "c", 7],
      ["m1", "g", 7],
      ["m2", "x", 3],
    ]);
    expect(mixSegments(placed)).toEqual([
      { audioPath: "/data/dubbing/a.mp3", startMs: 1235 },
      { audioPath: "/data/dubbing/c.mp3", startMs: 7000 },
      { audioPath: "/data/dubbing/g.mp3", startMs: 7000 },
      { audioPath: "/data/dubbing/x.mp3", startMs: 3000 },
    ]);
    expect(hasReadyDub(data, groups)).toBe(true);
    expect(staleTakeCount(data)).toBe(1);
  });

  it("reads a group only of the take's own media", () => {
    const data = { m2: { takes: [take("a")] } };
    expect(placedTakes(data, groups)).toEqual([]);
    expect(hasReadyDub(data, groups)).toBe(false);
  });

  it.each([
    ["no dubbing data", undefined],
    ["an entry without takes", { m1: {} }],
    [
      "only takes without audio",
      { m1: { takes: [take("a", { status: "generating" }), take("b", { status: "failed" })] } },
    ],
  ])("%s: nothing to mix", (_, data) => {
    expect(hasReadyDub(data, groups)).toBe(false);
    expect(staleTakeCount(data)).toBe(0);
  });

  it("counts stale takes of every entry, those without audio too", () => {
    const data = {
      m1: { takes: [take("a", { status: "stale", audioArtifactPath: undefined }), take("b")] },
      m2: { takes: [take("x", { status: "stale" })] },
    };
    expect(staleTakeCount(data)).toBe(2);
  });
});
