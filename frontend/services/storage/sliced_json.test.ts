import { afterEach, describe, expect, it, vi } from "vitest";
import { JsonText, stringifyInPieces, TaskSlicer } from "./sliced_json";

const stringifyInSlices = async (value: unknown, depth: number, slicer?: TaskSlicer) =>
  (await stringifyInPieces(value, depth, slicer)).join("");

afterEach(() => vi.restoreAllMocks());

const cue = (id: string, content: string, startTime: number) => ({
  id,
  type: "text",
  content,
  startTime,
  duration: 0.1 + 0.2,
  transform: { scale: 1, position: { x: -0, y: 1e21 }, rotate: 0 },
  clauseGroupId: null,
  speakerId: undefined,
});

const record = (tracks: unknown[], extra: Record<string, unknown> = {}) => ({
  projectId: "p-ünï",
  project: {
    metadata: { id: "p", name: 'Ça va? 日本語 🎬 "quoted" \\ \n\t\u2028', thumbnail: undefined, duration: 0 },
    tracks,
    bookmarks: [0.1 + 0.2, 1 / 3, 5e-324, 1e300],
    settings: { fps: 29.97, background: { type: "color", color: "#000" } },
    timelineViewState: undefined,
    clauseGroups: { m1: [{ id: "g", start: 0 }] },
    dubbingData: {},
    ...extra,
  },
});

describe("stringifyInPieces", () => {
  const cases: [string, unknown][] = [
    [
      "unicode, escapes and numbers like 0.1 + 0.2",
      record([{ id: "t", type: "text", elements: [cue("a", "Ünïcødé 🎬 \ud800", 0.1 + 0.2)] }]),
    ],
    [
      "empty tracks and no tracks",
      record([
        { id: "t", type: "text", elements: [] },
        { id: "v", type: "video", elements: [] },
      ]),
    ],
    ["no tracks at all", record([])],
    [
      "dates, undefined, functions, NaN and holes where JSON.stringify meets them",
      record(
        [{ id: "t", type: "text", elements: [undefined, () => 1, NaN, -Infinity, new Array<number>(3), new Date(0)] }],
        {
          createdAt: new Date(Date.UTC(2024, 0, 2)),
          drop: () => 1,
          nested: { deep: { deeper: { deepest: [{ a: [{ b: undefined }] }] } } },
          instance: new Map([["k", 1]]),
          toJSONer: { toJSON: () => ({ replaced: true }) },
        },
      ),
    ],
    [
      "many cues",
      record([
        {
          id: "t",
          type: "text",
          elements: Array.from({ length: 500 }, (_, i) => cue(`c${i}`, `line ${i} ✓`, i * 0.1)),
        },
      ]),
    ],
    ["a bare array and a bare string", ["x", { y: [1, 2] }, null]],
  ];

  it.each(cases)("equals JSON.stringify: %s", async (_name, value) => {
    for (const depth of [0, 1, 5, 9]) expect(await stringifyInSlices(value, depth)).toBe(JSON.stringify(value));
  });

  it("lets other tasks run between its slices", async () => {
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (now += 5));
    const value = record([
      { id: "t", type: "text", elements: Array.from({ length: 50 }, (_, i) => cue(`c${i}`, "x", i)) },
    ]);
    let settled = false;
    let settledBeforeTimer: boolean | null = null;
    setTimeout(() => (settledBeforeTimer = settled));
    const text = await stringifyInSlices(value, 5).finally(() => (settled = true));
    expect(settledBeforeTimer).toBe(false);
    expect(text).toBe(JSON.stringify(value));
  });

  it("writes text made before where it stands, as its own pieces", async () => {
    const tracks = [
      { id: "t", type: "text", elements: [cue("a", 'say "hi" 🎬', 1)] },
      { id: "v", type: "video", elements: [] },
    ];
    const made = await Promise.all(tracks.map(async (t) => new JsonText(await stringifyInPieces(t, 3))));
    const value = record(made);
    // Arguments → project → tracks: walked down to the tracks, or further.
    for (const depth of [3, 5, 9]) {
      const pieces = await stringifyInPieces(value, depth);
      expect(pieces.join("")).toBe(JSON.stringify(record(tracks)));
      // Not copied into a larger piece.
      for (const text of made) expect(pieces).toEqual(expect.arrayContaining([...text.pieces]));
    }
  });

  it("goes on with the slice a value before it left, instead of a fresh one", async () => {
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const slicer = new TaskSlicer(8);
    now = 9;
    expect(slicer.spent).toBe(true);
    expect(await stringifyInSlices({ a: [1] }, 2, slicer)).toBe('{"a":[1]}');
    // It gave the page its turn before going on.
    expect(slicer.spent).toBe(false);
  });
});
