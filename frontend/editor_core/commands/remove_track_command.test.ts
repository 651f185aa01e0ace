import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

describe("RemoveTrackCommand", () => {
  it("removes a text track with its cues, refuses the main track but stays in the history", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    core.timeline.removeTrack({ trackId: "t" });
    expect(core.subtitle.getCue("a")).toBeNull();
    core.timeline.removeTrack({ trackId: "main" });
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["main"]);
    core.command.undo(); // the refused one: no change
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["main"]);
    core.command.undo();
    expect(core.subtitle.getCue("a")?.content).toBe("a");
  });
});
