// @vitest-environment node
import { describe, expect, it } from "vitest";
import { movedBeyondSlop } from "./geometry";
import { boxFrom, edgeScrollSpeed, elementPressOutcome, isSeekClick, marqueeHits } from "./pointer_rules";
import { element, track } from "./test_tracks";
import { isEyeOff, isSpeakerOff, trackMenuItems } from "./track_toggles";

describe("pointer rules", () => {
  it.each([
    [4, 0, false],
    [0, -5, false],
    [5.5, 0, true],
    [0, 6, true],
  ])("a move of (%s, %s) is a drag: %s", (dx, dy, drag) => {
    expect(movedBeyondSlop(dx, dy)).toBe(drag);
  });

  it.each([
    [0, 0, 100, true],
    [4, 4, 500, true],
    [0, 0, 600, false],
    [6, 0, 100, false],
  ])("a click after moving (%s, %s) held %s ms seeks: %s", (dx, dy, ms, seeks) => {
    expect(isSeekClick(dx, dy, ms)).toBe(seeks);
  });

  it.each([
    [2, false, false, "select-alone"],
    [2, true, false, "keep"],
    [0, false, true, "toggle"],
    [0, true, false, "arm"],
  ] as const)("button %s on a selected=%s element with modifier=%s: %s", (button, selected, modifier, outcome) => {
    expect(elementPressOutcome({ button, selected, modifier })).toBe(outcome);
  });

  it("a marquee takes the blocks it touches", () => {
    const tracks = [
      track("t1", "text", [element("a", 0, 1), element("b", 2, 1)]),
      track("v", "video", [element("c", 0, 10, { type: "video" })]),
    ];
    // t1 rows 0..25, v 29..64; a is 0..50 px, b 100..150 px
    expect(marqueeHits(tracks, boxFrom(60, 10, 50, 20), 1)).toEqual([{ trackId: "t1", elementId: "a" }]);
    expect(marqueeHits(tracks, boxFrom(60, 10, 90, 20), 1)).toEqual([]);
    expect(marqueeHits(tracks, boxFrom(120, 20, 130, 30), 1)).toEqual([
      { trackId: "t1", elementId: "b" },
      { trackId: "v", elementId: "c" },
    ]);
  });

  it("scrolls near the edges only where there is room", () => {
    const base = { viewLeft: 100, viewWidth: 1000, scrollLeft: 50, maxScroll: 500 };
    expect(edgeScrollSpeed({ ...base, mouseX: 100 })).toBe(-15);
    expect(edgeScrollSpeed({ ...base, mouseX: 150 })).toBe(-7.5);
    expect(edgeScrollSpeed({ ...base, mouseX: 600 })).toBe(0);
    expect(edgeScrollSpeed({ ...base, mouseX: 1050 })).toBe(7.5);
    expect(edgeScrollSpeed({ ...base, mouseX: 150, scrollLeft: 0 })).toBe(0);
    expect(edgeScrollSpeed({ ...base, mouseX: 1090, scrollLeft: 500 })).toBe(0);
  });
});

describe("track toggles", () => {
  it("draws the speaker off for a muted track or muted playback", () => {
    expect(isSpeakerOff({ muted: false }, false)).toBe(false);
    expect(isSpeakerOff({ muted: true }, false)).toBe(true);
    expect(isSpeakerOff({ muted: false }, true)).toBe(true);
  });

  const translations = new Set(["tr"]);
  it.each([
    ["both", "src", false, false],
    ["both", "src", true, true],
    ["hidden", "tr", false, true],
    ["original", "tr", false, true],
    ["original", "src", false, false],
    ["translation", "src", false, true],
    ["translation", "tr", false, false],
  ] as const)("in mode %s the eye of %s (hidden=%s) is off: %s", (mode, id, hidden, off) => {
    expect(isEyeOff({ id, hidden }, mode, translations)).toBe(off);
  });

  it("offers hide for text tracks and mute for sound tracks", () => {
    expect(trackMenuItems({ type: "text", hidden: false })).toEqual(["Hide track", "Delete track"]);
    expect(trackMenuItems({ type: "audio", muted: true })).toEqual(["Unmute track", "Delete track"]);
  });
});
