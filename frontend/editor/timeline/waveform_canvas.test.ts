// @vitest-environment node
import { describe, expect, it } from "vitest";
import { drawWaveform, visiblePart } from "./waveform_canvas";

function fakeContext() {
  const bars: { x: number; w: number; h: number; alpha: number }[] = [];
  const ctx = {
    globalAlpha: 1,
    fillStyle: "",
    clearRect: () => bars.splice(0),
    fillRect(x: number, _y: number, w: number, h: number) {
      bars.push({ x, w, h, alpha: ctx.globalAlpha });
    },
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, bars };
}

describe("waveform canvas", () => {
  it("maps the block's visible part to source times on 0.05 s steps", () => {
    // a 20 s element (trimmed 2 s in) drawn 1000 px wide from x 500; the view shows 0 .. 800 px
    const part = visiblePart(
      { left: 500, width: 1000 },
      { scrollLeft: 0, viewWidth: 800 },
      { trimStart: 2, duration: 20 },
    );
    // 800 + 240 = 1040 px: 540 px of the block, 10.8 s of source
    expect(part).toEqual({ offset: 0, width: 540, startTime: 2, endTime: 12.8 });
    const inner = visiblePart(
      { left: 0, width: 10000 },
      { scrollLeft: 5003, viewWidth: 100 },
      { trimStart: 0, duration: 100 },
    );
    expect(inner).toEqual({ offset: 4763, width: 580, startTime: 47.6, endTime: 53.45 });
    expect(
      visiblePart({ left: 5000, width: 100 }, { scrollLeft: 0, viewWidth: 800 }, { trimStart: 0, duration: 2 }),
    ).toBeNull();
  });

  it("draws a bar per peak from the bottom, placeholders at half opacity, nothing when failed", () => {
    const { ctx, bars } = fakeContext();
    drawWaveform(ctx, 100, 35, "ready", [0, 255, 128, 64], "#fff");
    expect(bars.map((b) => [b.x, b.w, Math.round(b.h)])).toEqual([
      [0, 24.5, 1],
      [25, 24.5, 34],
      [50, 24.5, 17],
      [75, 24.5, 9],
    ]);
    drawWaveform(ctx, 100, 35, "loading", null, "#fff");
    expect(bars).toHaveLength(25);
    expect(bars.every((b) => b.alpha === 0.5 && b.h >= 1 && b.h <= 4)).toBe(true);
    drawWaveform(ctx, 100, 35, "failed", [255], "#fff");
    expect(bars).toHaveLength(0);
  });
});
