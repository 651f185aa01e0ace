// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  anchoredScroll,
  contentWidth,
  minZoomForDuration,
  sliderPositionFromZoom,
  trailingMargin,
  wheelOutcome,
  zoomFromSliderPosition,
  type WheelInput,
  type WheelOutcome,
} from "./zoom";

describe("zoom rules", () => {
  it.each([
    [10, 1000, 0.5],
    [0.5, 1000, 5],
    [7200, 1000, 0.4],
    [10, undefined, 0.5],
    [0.001, 4000, 8],
  ])("minimum zoom for %s s in %s px is %s", (duration, containerWidth, zoom) => {
    expect(minZoomForDuration({ duration, containerWidth })).toBeCloseTo(zoom, 6);
  });

  it.each([
    [0.5, 750],
    // a fifth of the range above the minimum and beyond: 15 %
    [0.5 + 0.2 * 7.5, 150],
    [8, 150],
    [0.5 + 0.1 * 7.5, 450],
  ])("trailing margin at zoom %s is %s px of 1000", (zoomLevel, margin) => {
    expect(trailingMargin({ containerWidth: 1000, zoomLevel, minZoom: 0.5 })).toBeCloseTo(margin, 6);
  });

  it("content is at least the view wide", () => {
    expect(contentWidth({ duration: 1, containerWidth: 1000, zoomLevel: 1, minZoom: 1 })).toBe(1000);
    expect(contentWidth({ duration: 100, containerWidth: 1000, zoomLevel: 8, minZoom: 0.4 })).toBeCloseTo(40150, 6);
  });

  it.each([0, 0.005, 0.15, 0.5, 0.995, 1])("slider position %s survives a round trip", (p) => {
    const zoom = zoomFromSliderPosition({ sliderPosition: p, minZoom: 0.4 });
    expect(sliderPositionFromZoom({ zoomLevel: zoom, minZoom: 0.4, maxZoom: 8 })).toBeCloseTo(p, 9);
  });

  it("slider ends are the zoom limits and out-of-range zooms clamp", () => {
    expect(zoomFromSliderPosition({ sliderPosition: 0, minZoom: 0.4 })).toBeCloseTo(0.4);
    expect(zoomFromSliderPosition({ sliderPosition: 1, minZoom: 0.4 })).toBeCloseTo(8);
    expect(sliderPositionFromZoom({ zoomLevel: 20, minZoom: 0.4, maxZoom: 8 })).toBe(1);
    expect(sliderPositionFromZoom({ zoomLevel: 0.1, minZoom: 0.4, maxZoom: 8 })).toBe(0);
  });

  it("anchors at the playhead only from slider position 0.15", () => {
    const minZoom = 0.4;
    const below = zoomFromSliderPosition({ sliderPosition: 0.14, minZoom });
    const at = zoomFromSliderPosition({ sliderPosition: 0.15, minZoom });
    const base = { playheadTime: 20, oldZoom: 0.4, minZoom, recordedScroll: 100, scrollWidth: 100000, viewWidth: 1000 };
    expect(anchoredScroll({ ...base, newZoom: below })).toBeNull();
    const scroll = anchoredScroll({ ...base, newZoom: at })!;
    // the playhead keeps its screen x
    expect(20 * 50 * at - scroll).toBeCloseTo(20 * 50 * 0.4 - 100, 6);
    // kept within the scrollable range
    expect(anchoredScroll({ ...base, newZoom: at, scrollWidth: 1200 })).toBe(200);
    expect(anchoredScroll({ ...base, newZoom: at, playheadTime: 0, recordedScroll: 300 })).toBe(300);
  });

  it.each([
    [
      { deltaY: 100, ctrlKey: true },
      { kind: "zoom", zoom: 2 / 1.1 },
    ],
    [
      { deltaY: -100, metaKey: true },
      { kind: "zoom", zoom: 2.2 },
    ],
    // what the browser would do with the rest: Shift turns the wheel sideways
    [
      { deltaY: 100, shiftKey: true },
      { kind: "scroll", dx: 100, dy: 0 },
    ],
    [
      { deltaY: 100, shiftKey: true, ctrlKey: true },
      { kind: "scroll", dx: 100, dy: 0 },
    ],
    [
      { deltaY: 10, deltaX: 30 },
      { kind: "scroll", dx: 30, dy: 10 },
    ],
    [
      { deltaX: -2, deltaMode: 2 },
      { kind: "scroll", dx: -1600, dy: 0 },
    ],
    [
      { deltaY: 3, deltaMode: 1 },
      { kind: "scroll", dx: 48, dy: 0 },
    ],
    [
      { deltaY: 1, deltaMode: 2 },
      { kind: "scroll", dx: 800, dy: 0 },
    ],
    [{ deltaY: -7 }, { kind: "scroll", dx: -7, dy: 0 }],
  ] as [Partial<WheelInput>, WheelOutcome][])("wheel %o", (input, outcome) => {
    const e: WheelInput = { deltaX: 0, deltaY: 0, deltaMode: 0, ctrlKey: false, metaKey: false, shiftKey: false };
    const got = wheelOutcome({ ...e, ...input }, 2, 0.4, { width: 800, height: 180 });
    if (got.kind === "zoom" && outcome.kind === "zoom") expect(got.zoom).toBeCloseTo(outcome.zoom, 9);
    else expect(got).toEqual(outcome);
  });
});
