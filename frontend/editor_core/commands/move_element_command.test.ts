import { describe, expect, it } from "vitest";
import type { AudioElement } from "../model";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack, videoElement } from "../testing/fixtures";

const clip: AudioElement = {
  id: "au",
  name: "a",
  type: "audio",
  sourceType: "upload",
  mediaId: "m",
  startTime: 0,
  duration: 1,
  trimStart: 0,
  trimEnd: 0,
};

describe("MoveElementCommand", () => {
  it("removes a text track left empty and keeps the main track", () => {
    const { core } = editorWith([textTrack("t1", [cue("a", 0, 1)]), textTrack("t2", []), mainTrack()]);
    core.timeline.moveElement({ sourceTrackId: "t1", targetTrackId: "t2", elementId: "a", newStartTime: 4 });
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t2", "main"]);
    expect(core.subtitle.getCue("a")?.startTime).toBe(4);
    expect(core.subtitle.getTrackIds()).toEqual(["t2"]);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t1").map((c) => c.id)).toEqual(["a"]);
  });

  it("moves a clip off an audio track onto a new track and keeps audio tracks last", () => {
    const { core } = editorWith([mainTrack(), { id: "a1", name: "A", type: "audio", muted: false, elements: [clip] }]);
    core.timeline.moveElement({
      sourceTrackId: "a1",
      targetTrackId: "new",
      elementId: "au",
      newStartTime: 2,
      createTrack: { type: "audio", index: 0 },
    });
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => `${t.type}:${t.elements.length}`)).toEqual(["video:0", "audio:1"]);
    expect(tracks[1].elements[0].startTime).toBe(2);
  });

  it("never moves the visual clip of the main track", () => {
    const video = videoElement("v");
    const { core } = editorWith([mainTrack([video]), { id: "v2", name: "V", type: "video", elements: [] }]);
    core.timeline.moveElement({ sourceTrackId: "main", targetTrackId: "v2", elementId: "v", newStartTime: 3 });
    expect(core.timeline.getTracks()[0].elements).toHaveLength(1);
  });
});
