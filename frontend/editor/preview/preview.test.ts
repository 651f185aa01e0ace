import { describe, expect, it } from "vitest";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack, trackMapping } from "../../editor_core/testing/fixtures";
import { formatTime } from "../../editor_core/time/time_format";
import { CanvasDrag, screenToCanvas } from "./canvas_drag";
import { displayModeTitle, nextDisplayMode, shownTrackIds, type DisplayMode } from "./display_mode";
import { displayedCanvasSize, videoAreaSize } from "./fit_sizes";
import { cueStyle, overlaySignature, plateGroups, scaleFactors } from "./overlay_layout";
import { buildPresentationTracks, visibleSubtitlesAt, type ShownCue } from "./presentation_cues";
import { scrubValue } from "./scrub_bar";
import { readTimeCode } from "./time_field";

describe("display mode", () => {
  it.each<[DisplayMode, boolean, DisplayMode]>([
    ["original", true, "translation"],
    ["translation", true, "both"],
    ["both", true, "original"],
    ["hidden", true, "original"],
    ["original", false, "hidden"],
    ["hidden", false, "original"],
    // The initial "both" is outside the two-step cycle.
    ["both", false, "original"],
    ["translation", false, "original"],
  ])("%s with translation %s goes to %s", (mode, hasTranslation, next) => {
    expect(nextDisplayMode(mode, hasTranslation)).toBe(next);
  });

  it("names the key by what it does and picks the tracks", () => {
    expect(displayModeTitle("hidden", false)).toBe("Subtitles: Off (C to toggle)");
    expect(displayModeTitle("both", true)).toBe("Subtitles: Both (C to cycle)");
    const tracks = [
      { id: "src", type: "text" },
      { id: "tr", type: "text" },
      { id: "off", type: "text", hidden: true },
      { id: "v", type: "video" },
    ];
    const translations = new Set(["tr"]);
    expect(shownTrackIds(tracks, translations, "both")).toEqual(["src", "tr"]);
    expect(shownTrackIds(tracks, translations, "original")).toEqual(["src"]);
    expect(shownTrackIds(tracks, translations, "translation")).toEqual(["tr"]);
    expect(shownTrackIds(tracks, translations, "hidden")).toEqual([]);
  });
});

describe("preview sizes", () => {
  it("fits the canvas into its area less 4 px, and a 4:3 video into a 16:9 canvas", () => {
    const shown = displayedCanvasSize({ width: 1920, height: 1080 }, { width: 964, height: 1000 });
    expect(shown).toEqual({ width: 960, height: 540 });
    expect(displayedCanvasSize({ width: 1920, height: 1080 }, null)).toEqual({ width: 1920, height: 1080 });
    const area = videoAreaSize(shown, { width: 640, height: 480 });
    expect(area).toEqual({ width: 720, height: 540 });
    expect(videoAreaSize(shown, { width: 0, height: 480 })).toEqual(shown);
  });
});

const style = (extra: Partial<ShownCue> = {}) =>
  cue("c", 0, 1, { fontSize: 65, strokeWidth: 3, strokeColor: "#000000", backgroundColor: "#808080", ...extra });

describe("scrub bar value", () => {
  it.each([
    // Playing: one step per pixel of the slider, so a tick inside a pixel changes nothing.
    [12000, 600, true, 7.2, 0],
    [12000, 600, true, 25, 20],
    [30, 600, true, 1.26, 1.25],
    [30, 600, true, 31, 30],
    // Paused, or before the slider is measured: the time itself, within the duration.
    [12000, 600, false, 7.2, 7.2],
    [12000, 0, true, 7.2, 7.2],
    [30, 600, false, -1, 0],
    [0, 600, true, 5, 0],
  ])("duration %f s, %i px, playing %s: %f s shows as %f", (duration, width, playing, time, shown) => {
    expect(scrubValue(time, duration, playing, width)).toBeCloseTo(shown, 9);
  });
});

describe("overlay layout", () => {
  const sizes = { canvasWidth: 1920, canvasHeight: 1080, videoAreaWidth: 720, videoAreaHeight: 540 };

  it("draws fontSize 65 at 32.5 px in a 540 px area, its stroke 3 px, placed in video-area pixels", () => {
    const s = cueStyle(style({ transform: { scale: 1.5, position: { x: 100, y: 378 }, rotate: 0 } }), sizes, false);
    expect(s["font-size"]).toBe("32.5px");
    expect(s["-webkit-text-stroke"]).toBe("3px #000000");
    expect(s.transform).toBe("translate(-50%, -50%) translate(37.50px, 189.00px) scale(1.5) rotate(0deg)");
    expect(s["background-color"]).toBe("#808080");
    expect(cueStyle(style({ strokeWidth: 0 }), sizes, true)).toMatchObject({
      "-webkit-text-stroke": "",
      "background-color": "transparent",
    });
    expect(scaleFactors({ ...sizes, canvasWidth: 0 })).toEqual({ sx: 1, sy: 1 });
  });

  it("puts the cues of one clause group on one plate; a cue alone keeps its own background", () => {
    const a = style({ id: "a", clauseGroupId: "g1" });
    const b = style({ id: "b", clauseGroupId: "g1", backgroundColor: "transparent" });
    const alone = style({ id: "c", clauseGroupIndex: 4 });
    const groups = plateGroups([a, b, alone]);
    expect([...groups.keys()]).toEqual(["g:g1", "g-idx:4"]);
    expect(groups.get("g:g1")?.plate).toBe("#808080");
    expect(groups.get("g-idx:4")?.plate).toBeNull();
  });

  it("changes its signature with the text and the sizes, not with the clock", () => {
    const cues = [style()];
    const sig = overlaySignature(cues, (c) => c.content, sizes);
    expect(overlaySignature([style()], (c) => c.content, sizes)).toBe(sig);
    expect(overlaySignature(cues, () => "other", sizes)).not.toBe(sig);
    expect(overlaySignature(cues, (c) => c.content, { ...sizes, videoAreaHeight: 541 })).not.toBe(sig);
  });
});

describe("presentation cues", () => {
  const options = () => ({
    enabled: true,
    minCueMs: 1000,
    maxCueMs: 6000,
    maxLines: 2,
    maxCharsPerLine: 42,
    hardPauseMs: 800,
    speakerSeparator: " / ",
  });

  it("shows overlapping cues of one track in start order, and merges a short cue into the next", () => {
    const tracks = [
      textTrack("s", [cue("a", 0, 2), cue("b", 1, 2), cue("short", 5, 0.5), cue("next", 5.6, 2)]),
      mainTrack(),
    ];
    const built = buildPresentationTracks({
      tracks,
      mappings: [],
      style: null,
      canvasHeight: 1080,
      speakerOf: () => undefined,
      mergeOptions: options,
    });
    expect(visibleSubtitlesAt(built, 1.5).map((c) => c.id)).toEqual(["a", "b"]);
    expect(visibleSubtitlesAt(built, 6).map((c) => c.id)).toEqual(["short+next"]);
    expect(visibleSubtitlesAt(built, 2.5, ["s"]).map((c) => c.id)).toEqual(["b"]);
    expect(visibleSubtitlesAt(built, Number.NaN)).toEqual([]);
    expect(visibleSubtitlesAt(built, 3)).toEqual([]);
  });

  it("carries the translation along under a merging source pair", () => {
    const tracks = [
      textTrack("s", [cue("s1", 0, 0.5), cue("s2", 0.6, 1)]),
      textTrack("t", [cue("t1", 0, 0.5), cue("t2", 0.6, 1)]),
    ];
    const mapping = trackMapping();
    const built = buildPresentationTracks({
      tracks,
      mappings: [mapping],
      style: null,
      canvasHeight: 1080,
      speakerOf: () => undefined,
      mergeOptions: options,
    });
    expect(visibleSubtitlesAt(built, 0.2).map((c) => c.id)).toEqual(["s1+s2", "t1+t2"]);
  });
});

describe("canvas drag", () => {
  it("moves a cue 200 canvas units for 100 px on a half-size canvas, undone in one step", () => {
    const { core } = editorWith([
      textTrack("t", [cue("a", 0, 2, { transform: { scale: 1, position: { x: 0, y: 300 }, rotate: 0 } })]),
      mainTrack(),
    ]);
    core.selection.setSelectedElements([{ trackId: "t", elementId: "a" }]);
    const drag = new CanvasDrag(core.timeline, () => core.selection.selectedElements);
    const rect = { left: 10, top: 20, width: 960, height: 540 };
    const at = (x: number, y: number) => screenToCanvas(x, y, rect, { width: 1920, height: 1080 });
    const position = () =>
      (core.timeline.getTracks()[0].elements[0] as { transform: { position: unknown } }).transform.position;

    expect(drag.down(at(100, 100))).toBe(true);
    drag.move(at(150, 100));
    expect(position()).toEqual({ x: 100, y: 300 });
    drag.up(at(200, 100));
    expect(position()).toEqual({ x: 200, y: 300 });
    core.command.undo();
    expect(position()).toEqual({ x: 0, y: 300 });
    expect(core.command.canUndo()).toBe(false);
  });

  it("changes nothing for a click, an empty selection or a canvas with no size", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 2)]), mainTrack()]);
    const drag = new CanvasDrag(core.timeline, () => core.selection.selectedElements);
    expect(drag.down({ x: 0, y: 0 })).toBe(false);
    core.selection.setSelectedElements([{ trackId: "t", elementId: "a" }]);
    expect(drag.down({ x: 10, y: 10 })).toBe(true);
    drag.up({ x: 10.4, y: 9.6 });
    expect(core.command.canUndo()).toBe(false);
    expect(screenToCanvas(50, 50, { left: 0, top: 0, width: 0, height: 0 }, { width: 1920, height: 1080 })).toEqual({
      x: 0,
      y: 0,
    });
  });
});

describe("time code", () => {
  it.each([
    ["00:00:10:45", 30, 60, null],
    ["00:00:10:29", 30, 60, 10 + 29 / 30],
    ["00:01:00:00", 30, 20, 20],
    ["10:00", 30, 60, null],
    ["00:00:01:29", 29.97, 60, 1 + 29 / 29.97],
    ["00:00:01:30", 29.97, 60, null],
  ])("%s at %s fps (duration %s) reads %s", (text, fps, duration, time) => {
    const read = readTimeCode(text, fps, duration);
    if (time === null) expect(read).toBeNull();
    else expect(read).toBeCloseTo(time, 9);
  });

  it("prints the last frame of a second at 29.97 fps as frame 29, and reads it back", () => {
    expect(formatTime(0.99, "HH:MM:SS:FF", 29.97)).toBe("00:00:00:29");
    expect(formatTime(1 + 15 / 29.97, "HH:MM:SS:FF", 29.97)).toBe("00:00:01:15");
    expect(readTimeCode(formatTime(0.99, "HH:MM:SS:FF", 29.97), 29.97)).toBeCloseTo(29 / 29.97, 9);
  });
});
