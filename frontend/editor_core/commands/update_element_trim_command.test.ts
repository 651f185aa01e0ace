import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { mainTrack, videoElement } from "../testing/fixtures";

describe("UpdateElementTrimCommand", () => {
  it("trims an audio clip and leaves the main track's video alone", () => {
    const video = videoElement("v");
    const audio = {
      id: "a",
      name: "a",
      type: "audio" as const,
      sourceType: "upload" as const,
      mediaId: "m2",
      startTime: 1,
      duration: 5,
      trimStart: 0,
      trimEnd: 0,
    };
    const { core } = editorWith([mainTrack([video]), { id: "at", name: "A", type: "audio", elements: [audio] }]);
    core.timeline.updateElementTrim({ elementId: "v", trimStart: 1, trimEnd: 1 });
    core.timeline.updateElementTrim({ elementId: "a", trimStart: 1, trimEnd: 0.5, startTime: 2, duration: 3.5 });
    const [main, at] = core.timeline.getTracks();
    expect(main.elements[0]).toMatchObject({ trimStart: 0, trimEnd: 0 });
    expect(at.elements[0]).toMatchObject({ trimStart: 1, trimEnd: 0.5, startTime: 2, duration: 3.5 });
  });
});
