import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { mainTrack, textTrack } from "../testing/fixtures";

describe("ToggleTrackMuteCommand and ToggleTrackVisibilityCommand", () => {
  it("flips muted of media tracks and hidden of text tracks only", () => {
    const { core } = editorWith([textTrack("t", []), mainTrack()]);
    core.timeline.toggleTrackMute({ trackId: "main" });
    core.timeline.toggleTrackMute({ trackId: "t" });
    core.timeline.toggleTrackVisibility({ trackId: "t" });
    core.timeline.toggleTrackVisibility({ trackId: "main" });
    const [t, main] = core.timeline.getTracks();
    expect([t.hidden, t.muted, main.muted, main.hidden]).toEqual([true, undefined, true, undefined]);
    core.command.undo();
    core.command.undo();
    expect(core.timeline.getTracks()[0].hidden).toBe(false);
  });
});
