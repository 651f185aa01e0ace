import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

describe("UpdateElementStartTimeCommand", () => {
  it("moves cues, drops missing targets, clamps below zero and undoes per track", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1), cue("b", 2, 1)]), mainTrack()]);
    core.timeline.updateElementStartTime({
      elements: [
        { trackId: "t", elementId: "b" },
        { trackId: "t", elementId: "gone" },
      ],
      startTime: -3,
    });
    expect(core.subtitle.getCuesForTrack("t").map((c) => [c.id, c.startTime])).toEqual([
      ["a", 0],
      ["b", 0],
    ]);
    core.command.undo();
    expect(core.subtitle.getCue("b")?.startTime).toBe(2);
  });
});
