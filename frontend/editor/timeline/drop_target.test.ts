// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ElementType } from "../../editor_core/model";
import { computeDropTarget, type VerticalDirection } from "./drop_target";
import { element, track } from "./test_tracks";

// Rows: text t1 0..25, gap, text t2 29..54, gap, main 58..93, gap, audio 97..132
const tracks = [
  track("t1", "text", [element("a", 0, 2), element("b", 3, 2)]),
  track("t2", "text", [element("c", 10, 2)]),
  track("main", "video", [element("v", 0, 30, { type: "video" })], { isMain: true }),
  track("au", "audio", [element("s", 5, 5, { type: "audio" })]),
];

const drop = (
  elementType: ElementType,
  mouseY: number,
  start: number,
  extra: { direction?: VerticalDirection; external?: boolean; duration?: number; exclude?: string } = {},
) =>
  computeDropTarget({
    elementType,
    mouseX: start * 50,
    mouseY,
    tracks,
    playheadTime: 7,
    isExternalDrop: extra.external ?? false,
    elementDuration: extra.duration ?? 1,
    pixelsPerSecond: 50,
    zoomLevel: 1,
    verticalDragDirection: extra.direction ?? null,
    excludeElementId: extra.exclude,
  });

describe("computeDropTarget", () => {
  it.each([
    // case, type, y, start, options, expected
    ["a cue into free space on its track", "text", 10, 2.0, { exclude: "b" }, [0, false, null, 2]],
    ["an overlapping cue, upper half: a new text track above", "text", 5, 1, {}, [0, true, "above", 1]],
    ["an overlapping cue, lower half: a new text track below", "text", 20, 1, {}, [1, true, "below", 1]],
    [
      "video in the gap between text tracks moving down: a track above the lower one",
      "video",
      27,
      40,
      { direction: "down" },
      [1, true, "above", 40],
    ],
    ["audio on the main track: a new audio track below it", "audio", 70, 40, {}, [3, true, "below", 40]],
    ["audio below every track: a new track at the end", "audio", 500, 1, {}, [4, true, "below", 1]],
    ["text above the first track", "text", -3, 1, {}, [0, true, "above", 1]],
    ["text below every track: above the main track", "text", 500, 1, {}, [2, true, "above", 1]],
    [
      "a cue in the text-text gap moving up lands on the upper track",
      "text",
      27,
      8,
      { direction: "up" },
      [0, false, null, 8],
    ],
    ["text below the main track: moved up above it", "text", 125, 20, {}, [2, true, "above", 20]],
    ["an external drop starts at the playhead", "audio", 110, 0, { external: true }, [3, true, "above", 7]],
    [
      "video on the main track before its first element starts at 0",
      "video",
      70,
      0,
      { exclude: "v" },
      [2, false, null, 0],
    ],
  ] as const)("%s", (_, type, y, start, options, [trackIndex, isNewTrack, insertPosition, xPosition]) => {
    const target = drop(type, y, start, options);
    expect(target).toEqual({ trackIndex, isNewTrack, insertPosition, xPosition: expect.closeTo(xPosition, 9) });
  });

  it("a video dropped in the gap between text tracks below the main track goes above the main track", () => {
    const layout = [
      track("main", "video", [element("v", 0, 30, { type: "video" })], { isMain: true }),
      track("t1", "text"),
      track("t2", "text"),
    ];
    // main 0..35, t1 39..64, gap 64..68, t2 68..93
    const target = computeDropTarget({
      elementType: "video",
      mouseX: 100,
      mouseY: 66,
      tracks: layout,
      playheadTime: 0,
      isExternalDrop: false,
      elementDuration: 2,
      pixelsPerSecond: 50,
      zoomLevel: 1,
      verticalDragDirection: "down",
    });
    expect(target).toEqual({ trackIndex: 0, isNewTrack: true, insertPosition: "above", xPosition: 2 });
  });

  it("with no tracks makes a first track, below for audio", () => {
    const base = {
      mouseX: 0,
      mouseY: 0,
      tracks: [],
      playheadTime: 0,
      isExternalDrop: false,
      elementDuration: 1,
      pixelsPerSecond: 50,
      zoomLevel: 1,
    };
    expect(computeDropTarget({ ...base, elementType: "audio" })?.insertPosition).toBe("below");
    expect(computeDropTarget({ ...base, elementType: "text" })).toEqual({
      trackIndex: 0,
      isNewTrack: true,
      insertPosition: null,
      xPosition: 0,
    });
  });
});
