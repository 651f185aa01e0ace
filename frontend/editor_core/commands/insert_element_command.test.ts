import { afterEach, describe, expect, it, vi } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { mainTrack, mediaAsset, textTrack } from "../testing/fixtures";

afterEach(() => vi.restoreAllMocks());

describe("InsertElementCommand", () => {
  it("puts the first video on the main track and takes its size and fps", () => {
    const { core } = editorWith([mainTrack()], {
      assets: [mediaAsset({ id: "m", name: "v.mp4", type: "video", width: 1280, height: 720, fps: 25 })],
    });
    core.timeline.insertElement({
      element: { type: "video", mediaId: "m", startTime: 3, duration: 10 },
      placement: {},
    });
    const main = core.timeline.getTracks()[0];
    expect(main.elements[0]).toMatchObject({ startTime: 0, duration: 10, trimStart: 0 });
    expect(core.project.getActive().settings).toMatchObject({
      canvasSize: { width: 1280, height: 720 },
      originalCanvasSize: { width: 1280, height: 720 },
      fps: 25,
    });
    // The settings change stays out of the history.
    core.command.undo();
    expect(core.timeline.getTracks()[0].elements).toEqual([]);
    expect(core.command.canUndo()).toBe(false);
  });

  it("refuses a second visual clip anywhere and still records the step", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = editorWith([mainTrack()]);
    core.timeline.insertElement({ element: { type: "image", mediaId: "i", duration: 2 }, placement: {} });
    const before = core.timeline.getTracks();
    core.timeline.insertElement({
      element: { type: "video", mediaId: "v", startTime: 10 },
      placement: { mode: "explicit", trackId: "main" },
    });
    expect(error).toHaveBeenCalledWith("Only one visual clip is allowed in the timeline");
    expect(core.timeline.getTracks()).toBe(before);
    expect(core.command.canUndo()).toBe(true);
    core.command.undo();
    expect(core.timeline.getTracks()).toEqual(before);
  });

  it.each([
    [{ type: "video" }, {}, "Element requires mediaId"],
    [{ type: "audio", sourceType: "library" }, {}, "Library audio element must have sourceUrl"],
    [{ type: "text", content: "" }, {}, "Text element must have content"],
    [
      { type: "text", content: "x" },
      { mode: "explicit", trackId: "main" },
      "text elements cannot be placed on video tracks",
    ],
  ])("refuses %o with %s", (element, placement, message) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = editorWith([mainTrack()]);
    core.timeline.insertElement({ element: element as never, placement: placement as never });
    expect(error).toHaveBeenCalledWith(message);
    expect(core.timeline.getTracks()[0].elements).toEqual([]);
  });

  it("places text on the first free text track, else a new one above the first video track", () => {
    const { core } = editorWith([textTrack("t", []), mainTrack()]);
    const text = (startTime: number) => ({ type: "text" as const, content: "hi", startTime, duration: 2 });
    core.timeline.insertElement({ element: text(0), placement: {} });
    core.timeline.insertElement({ element: text(1), placement: {} });
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => `${t.type}:${t.elements.length}`)).toEqual(["text:1", "text:1", "video:0"]);
    expect(tracks[0].id).toBe("t");
    core.command.undo();
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t")).toEqual([]);
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t", "main"]);
  });
});
