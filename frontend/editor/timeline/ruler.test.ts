// @vitest-environment node
import { describe, expect, it } from "vitest";
import { rulerIntervals, rulerLabel, rulerTicks } from "./ruler";

describe("ruler", () => {
  it.each([
    // zoom, fps, label frames, tick frames
    [1, 30, 90, 15],
    [8, 30, 10, 2],
    [1, 25, 75, 15],
    [0.4, 30, 30 * 10, 30 * 1],
  ])("at zoom %s and %s fps labels every %s frames, ticks every %s", (zoomLevel, fps, label, tick) => {
    const r = rulerIntervals({ zoomLevel, fps });
    expect(Math.round(r.labelIntervalSeconds * fps)).toBe(label);
    expect(Math.round(r.tickIntervalSeconds * fps)).toBe(tick);
  });

  it.each([
    [2, 30, "00:02"],
    [1 / 3, 30, "10f"],
    [3600, 30, "1:00:00"],
    [3725, 30, "1:02:05"],
    [61, 25, "01:01"],
    [0.4, 25, "10f"],
    [0, 30, "00:00"],
  ])("label at %s s (%s fps) reads %s", (timeInSeconds, fps, text) => {
    expect(rulerLabel({ timeInSeconds, fps })).toBe(text);
  });

  it("draws only ticks near the view, labels on label multiples", () => {
    const ticks = rulerTicks({ zoomLevel: 8, fps: 30, drawnDuration: 100, scrollLeft: 4000, viewWidth: 800 });
    // 400 px per s: from (4000 - 200) / 400 = 9.5 s to (4800 + 200) / 400 = 12.5 s
    expect(ticks[0].time).toBeCloseTo(9.4667, 3);
    expect(ticks.at(-1)!.time).toBeCloseTo(12.5333, 3);
    expect(ticks.find((t) => Math.abs(t.time - 10) < 1e-6)?.label).toBe("00:10");
    expect(ticks.find((t) => Math.abs(t.time - (10 + 10 / 30)) < 1e-6)?.label).toBe("10f");
    expect(ticks.find((t) => Math.abs(t.time - (10 + 2 / 30)) < 1e-6)?.label).toBeNull();
    const short = rulerTicks({ zoomLevel: 1, fps: 30, drawnDuration: 2, scrollLeft: 0, viewWidth: 2000 });
    expect(short.at(-1)!.time).toBeLessThanOrEqual(2);
  });
});
