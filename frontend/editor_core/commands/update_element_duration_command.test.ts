import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

describe("UpdateElementDurationCommand", () => {
  it("patches a cue through the subtitle manager and undoes from its snapshot", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1), cue("b", 2, 1)]), mainTrack()]);
    const kinds: string[] = [];
    core.subtitle.subscribe({}, (s) => kinds.push(s.kind));
    core.timeline.updateElementDuration({ trackId: "t", elementId: "a", duration: 1.5 });
    expect(kinds).toEqual(["timing-edit"]);
    expect(core.timeline.getTrackById({ trackId: "t" })?.elements[0].duration).toBe(1.5);
    core.command.undo();
    expect(core.subtitle.getCue("a")?.duration).toBe(1);
  });
});
