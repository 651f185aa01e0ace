// @vitest-environment node
import { describe, expect, it } from "vitest";
import { limitTextResize, resizeGeometry, type ResizeState } from "./resize";

const state = (side: "left" | "right", start: number, duration: number, trimStart = 0, trimEnd = 0): ResizeState => ({
  elementId: "e",
  trackId: "t",
  side,
  startX: 0,
  initialTrimStart: trimStart,
  initialTrimEnd: trimEnd,
  initialStartTime: start,
  initialDuration: duration,
});

describe("resize arithmetic", () => {
  it.each([
    // case, type, state, delta, expected {trimStart, trimEnd, startTime, duration}
    ["left trim of a video inside its source", "video", state("left", 10, 5, 2, 1), 0.5, [2.5, 1, 10.5, 4.5]],
    [
      "left trim of a video past its source start stops at trimStart 0",
      "video",
      state("left", 10, 5, 2, 1),
      -3,
      [0, 1, 8, 7],
    ],
    ["left edge of a cue grows it to the left", "text", state("left", 10, 5), -3, [0, 0, 7, 8]],
    ["left edge of a cue grows it only to time 0", "text", state("left", 2, 5), -3, [0, 0, 0, 7]],
    ["left edge past the last frame changes nothing", "video", state("left", 10, 5, 2, 1), 5, [2, 1, 10, 5]],
    ["right trim of an audio element", "audio", state("right", 10, 5, 0, 1), -1, [0, 2, 10, 4]],
    ["right edge of audio past its source end stops there", "audio", state("right", 10, 5, 0, 1), 3, [0, 0, 10, 6]],
    ["right edge of a cue grows beyond its source end", "text", state("right", 10, 5), 3, [0, 0, 10, 8]],
    ["right trim keeps at least one frame", "video", state("right", 10, 5), -10, [0, 5 - 1 / 30, 10, 1 / 30]],
  ] as const)("%s", (_, type, s, delta, [trimStart, trimEnd, startTime, duration]) => {
    const g = resizeGeometry(type, s, delta, 30);
    expect(g.trimStart).toBeCloseTo(trimStart, 6);
    expect(g.trimEnd).toBeCloseTo(trimEnd, 6);
    expect(g.startTime).toBeCloseTo(startTime, 6);
    expect(g.duration).toBeCloseTo(duration, 6);
  });

  it("frame-rounds the moved edge", () => {
    const g = resizeGeometry("text", state("left", 10, 5), 0.011, 30);
    expect(g.startTime * 30).toBeCloseTo(Math.round(g.startTime * 30), 9);
  });

  it("keeps a resized cue off its neighbours on release", () => {
    const limits = { lower: 8, upper: 16 };
    // left edge pulled to 7: stops at the neighbour, end kept at 15
    expect(limitTextResize("left", { trimStart: 0, trimEnd: 0, startTime: 7, duration: 8 }, limits, 30)).toMatchObject({
      startTime: 8,
      duration: 7,
    });
    // right edge pulled to 18: ends at the next cue's start
    expect(
      limitTextResize("right", { trimStart: 0, trimEnd: 0, startTime: 10, duration: 8 }, limits, 30),
    ).toMatchObject({
      startTime: 10,
      duration: 6,
    });
  });
});
