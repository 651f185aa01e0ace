// @vitest-environment node
import { describe, expect, it } from "vitest";
import { clampToNeighbours, neighbourLimits } from "./neighbour_limits";
import {
  findSnapPoints,
  indexSnapPoints,
  snapMovedElement,
  snapThresholdSeconds,
  snapToNearestPoint,
} from "./snapping";
import { element, track } from "./test_tracks";

describe("snapping", () => {
  it.each([
    [1, 0.2],
    [8, 0.025],
  ])("the threshold at zoom %s is %s s", (zoom, seconds) => {
    expect(snapThresholdSeconds(zoom)).toBeCloseTo(seconds, 9);
  });

  const tracks = [
    track("t1", "text", [element("a", 1, 2), element("moving", 10, 1)]),
    track("t2", "text", [element("b", 3.1, 1)]),
  ];
  const points = findSnapPoints({ tracks, playheadTime: 2.9, excludeElementId: "moving" });

  it("collects element edges in track order, the playhead last, never the moving element", () => {
    expect(points.map((p) => [p.type, p.time])).toEqual([
      ["element-start", 1],
      ["element-end", 3],
      ["element-start", 3.1],
      ["element-end", 4.1],
      ["playhead", 2.9],
    ]);
  });

  it.each([
    // target, zoom, snapped, point type
    [3.05, 1, 3, "element-end"], // a tie between 3 and 3.1: the first found wins
    [3.18, 1, 3.1, "element-start"],
    [2.88, 1, 2.9, "playhead"],
    [3.05, 8, 3.05, null], // 0.05 s is beyond 0.025 s at zoom 8
    [3.2, 1, 3.1, "element-start"],
  ])("snaps %s at zoom %s to %s", (targetTime, zoomLevel, snapped, type) => {
    const r = snapToNearestPoint({ targetTime, snapPoints: points, zoomLevel });
    expect(r.snappedTime).toBeCloseTo(snapped, 9);
    expect(r.snapPoint?.type ?? null).toBe(type);
  });

  it("a point exactly at the threshold does not snap", () => {
    const r = snapToNearestPoint({ targetTime: 5, snapPoints: [{ time: 5.2, type: "playhead" }], zoomLevel: 1 });
    expect(r.snapPoint).toBeNull();
  });

  it("a moved element snaps by whichever edge is nearer, the start on a tie", () => {
    const snapPoints = [
      { time: 10, type: "playhead" as const },
      { time: 15.1, type: "element-start" as const },
    ];
    // start 9.9 (0.1 from 10), end 14.95 (0.15 from 15.1): the start wins
    expect(snapMovedElement({ targetTime: 9.9, elementDuration: 5.05, snapPoints, zoomLevel: 1 }).snappedTime).toBe(10);
    // start 9.85 (0.15), end 15.05 (0.05): the end wins, start = 15.1 - 5.2
    expect(
      snapMovedElement({ targetTime: 9.85, elementDuration: 5.2, snapPoints, zoomLevel: 1 }).snappedTime,
    ).toBeCloseTo(9.9, 9);
    // equally near: the start
    expect(snapMovedElement({ targetTime: 9.9, elementDuration: 5.1, snapPoints, zoomLevel: 1 }).snappedTime).toBe(10);
  });
});

describe("snapping through the element index", () => {
  // Times on a 0.05 s grid, so that points at equal distances (ties) are common; the lists are
  // not sorted, as a track's elements need not be.
  let seed = 7;
  const next = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const grid = (n: number) => Math.round(next() * n) * 0.05;
  const made = [0, 1, 2].map((t) =>
    track(
      `t${t}`,
      t === 2 ? "audio" : "text",
      Array.from({ length: 60 }, (_, i) => element(`t${t}e${i}`, grid(400), grid(40))),
    ),
  );
  const tracks = [...made, track("empty", "text")];
  const targets = Array.from({ length: 300 }, () => grid(440) + (next() < 0.5 ? 0 : next() * 0.3));

  it.each([
    // zoom, playhead, excluded element
    [1, 3, "t0e5"],
    [8, 10.05, "t1e0"],
    [0.5, 0, null],
    [4, 7.5, "t2e59"],
  ])("finds what the full list finds at zoom %s", (zoomLevel, playheadTime, excludeElementId) => {
    const list = findSnapPoints({ tracks, playheadTime, excludeElementId });
    const index = indexSnapPoints({ tracks, playheadTime, excludeElementId });
    let snapped = 0;
    for (const targetTime of targets) {
      const full = snapToNearestPoint({ targetTime, snapPoints: list, zoomLevel });
      expect(snapToNearestPoint({ targetTime, snapPoints: index, zoomLevel })).toEqual(full);
      const moved = { targetTime, elementDuration: 1.35, zoomLevel };
      expect(snapMovedElement({ ...moved, snapPoints: index })).toEqual(
        snapMovedElement({ ...moved, snapPoints: list }),
      );
      if (full.snapPoint) snapped++;
    }
    // Most targets land near an edge: the table compares snaps, not misses.
    expect(snapped).toBeGreaterThan(targets.length / 2);
  });

  const q = element("q", 2, 2); // ends at 4
  const p = element("p", 4, 1);
  const r = element("r", 4, 0); // starts and ends at 4
  it.each([
    // tracks, excluded element, the point taken at 4 (the playhead is at 4 too)
    ["q p", [[q, p]], null, "q element-end"], // listed before p's start, though found after it by start
    ["p q", [[p, q]], null, "p element-start"],
    ["r", [[r]], null, "r element-start"],
    ["r | q", [[r], [q]], null, "r element-start"],
    ["q | r without q", [[q], [r]], "q", "r element-start"],
    ["q without q", [[q]], "q", "undefined playhead"],
  ])("a tie in %s goes to the point listed first", (_, lists, excludeElementId, taken) => {
    const tied = lists.map((elements, i) => track(`t${i}`, "text", elements));
    const args = { tracks: tied, playheadTime: 4, excludeElementId };
    const full = snapToNearestPoint({ targetTime: 4, snapPoints: findSnapPoints(args), zoomLevel: 1 });
    const found = snapToNearestPoint({ targetTime: 4, snapPoints: indexSnapPoints(args), zoomLevel: 1 });
    expect(`${found.snapPoint?.elementId} ${found.snapPoint?.type}`).toBe(taken);
    expect(found).toEqual(full);
  });
});

describe("neighbour limits", () => {
  const cues = [element("a", 0, 2), element("b", 4, 2), element("me", 6.5, 1), element("c", 9, 3)];

  it.each([
    // reference start, lower, upper
    [6.5, 6, 9],
    [4.5, 2, 4], // inside b, nearer its start: b bounds from above
    [5.5, 6, 9], // inside b, nearer its end: b bounds from below
    [0, 0, 0], // at a's start
  ])("reference %s gives %s .. %s", (r, lower, upper) => {
    expect(neighbourLimits(cues, r, "me")).toEqual({ lower, upper });
  });

  it("clamps into the free span or refuses when the cue does not fit", () => {
    expect(clampToNeighbours(5.5, 1, { lower: 6, upper: 9 })).toBe(6);
    expect(clampToNeighbours(8.7, 1, { lower: 6, upper: 9 })).toBe(8);
    expect(clampToNeighbours(7, 3, { lower: 6, upper: 9 })).toBe(6);
    expect(clampToNeighbours(7, 3.5, { lower: 6, upper: 9 })).toBeNull();
    expect(clampToNeighbours(100, 2, { lower: 12, upper: Infinity })).toBe(100);
  });
});
