// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  indexElements,
  reindexElements,
  sameWindow,
  sharedIndex,
  visibleElements,
  visibleTimeWindow,
} from "./visible_window";

const el = (id: string, startTime: number, duration: number) => ({ id, startTime, duration });

describe("visible time window", () => {
  it("widens the view by 240 px and rounds out to tenths", () => {
    expect(visibleTimeWindow({ scrollLeft: 0, viewWidth: 1000, zoomLevel: 1 })).toEqual({
      startTime: 0,
      endTime: expect.closeTo(24.8, 9),
    });
    const w = visibleTimeWindow({ scrollLeft: 1263, viewWidth: 1000, zoomLevel: 2 });
    // (1263 - 240) / 100 = 10.23 → 10.2; (2263 + 240) / 100 = 25.03 → 25.1
    expect(w.startTime).toBeCloseTo(10.2, 9);
    expect(w.endTime).toBeCloseTo(25.1, 9);
    expect(sameWindow(w, { startTime: w.startTime + 5e-7, endTime: w.endTime })).toBe(true);
    expect(sameWindow(w, { startTime: w.startTime + 0.1, endTime: w.endTime })).toBe(false);
  });

  it("finds elements by start and by end, sorted by start then id", () => {
    const elements = [el("c", 5, 1), el("a", 0, 20), el("b", 5, 1), el("d", 9, 1), el("e", 30, 1), el("f", 2, 1)];
    const index = indexElements(elements);
    // touching the window at either end counts
    expect(visibleElements(index, { startTime: 6, endTime: 9 }).map((e) => e.id)).toEqual(["a", "b", "c", "d"]);
    // few candidates by end (late window) and by start (early window) give the same rule
    expect(visibleElements(index, { startTime: 25, endTime: 40 }).map((e) => e.id)).toEqual(["e"]);
    expect(visibleElements(index, { startTime: 0, endTime: 1 }).map((e) => e.id)).toEqual(["a"]);
    expect(visibleElements(index, { startTime: 21, endTime: 29 })).toEqual([]);
    expect(visibleElements(index, null)).toHaveLength(6);
  });

  it("agrees with a plain filter on 5,000 cues", () => {
    const cues = Array.from({ length: 5000 }, (_, i) => el(`c${i}`, i * 1.3, 0.7 + (i % 7) * 0.4));
    const index = indexElements(cues);
    for (const window of [
      { startTime: 0, endTime: 10 },
      { startTime: 3000, endTime: 3020.5 },
      { startTime: 6400, endTime: 7000 },
    ]) {
      const plain = cues.filter((c) => c.startTime <= window.endTime && c.startTime + c.duration >= window.startTime);
      expect(visibleElements(index, window)).toEqual(plain);
    }
  });
});

describe("reindexing", () => {
  it("swaps an edited element by id and rebuilds on a retime", () => {
    const first = [el("b", 5, 1), el("a", 1, 1)];
    const built = reindexElements(null, first);
    const edited = [{ ...first[0], text: "new" }, first[1]];
    const swapped = reindexElements(built, edited);
    expect(swapped.index.byStart.map((e) => e.id)).toEqual(["a", "b"]);
    expect(swapped.index.byStart[1]).toBe(edited[0]);
    const retimed = reindexElements(swapped, [el("b", 0, 1), first[1]]);
    expect(retimed.index.byStart.map((e) => e.id)).toEqual(["b", "a"]);
  });

  // 200 cues, some sharing a start or an end, changed in place as an edit would.
  const base = Array.from({ length: 200 }, (_, i) => ({
    ...el(`c${i}`, Math.floor(i / 3) * 2, 1 + (i % 4)),
    text: "",
  }));
  const retime = (ids: number[], by: number) =>
    base.map((e, i) => (ids.includes(i) ? { ...e, startTime: e.startTime + by, duration: e.duration + by / 2 } : e));
  it.each([
    ["one cue moved later", retime([10], 37)],
    ["one cue moved to the front", retime([150], -290)],
    ["one cue onto another's start and end", base.map((e, i) => (i === 5 ? { ...e, startTime: 62, duration: 2 } : e))],
    ["a move and a text edit together", retime([3], 11).map((e, i) => (i === 90 ? { ...e, text: "new" } : e))],
    [
      "many cues retimed",
      retime(
        Array.from({ length: 100 }, (_, i) => i * 2),
        3,
      ),
    ],
    ["a cue removed", base.filter((_, i) => i !== 40)],
    ["a cue added", [...base, el("new", 17, 1)]],
    ["two cues swapped in the list", [base[1], base[0], ...base.slice(2)]],
  ])("%s gives the index a full build gives", (_, next) => {
    const updated = reindexElements(reindexElements(null, base), next).index;
    const full = indexElements(next);
    expect(updated.byStart).toHaveLength(next.length);
    updated.byStart.forEach((e, i) => expect(e).toBe(full.byStart[i]));
    updated.byEnd.forEach((e, i) => expect(e).toBe(full.byEnd[i]));
  });

  it("shares one index per element list", () => {
    const list = [el("a", 1, 1)];
    expect(sharedIndex(list)).toBe(reindexElements(null, list).index);
    const later = [el("a", 2, 1)];
    const row = reindexElements({ source: list, index: sharedIndex(list) }, later);
    expect(sharedIndex(later)).toBe(row.index);
  });
});
