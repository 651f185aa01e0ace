import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { mainTrack, textTrack } from "../testing/fixtures";

describe("AddTrackCommand", () => {
  it("puts text above the main track, audio at the end, and reuses the main track for video", () => {
    const { core } = editorWith([textTrack("t", []), mainTrack()]);
    const text = core.timeline.addTrack({ type: "text" });
    const audio = core.timeline.addTrack({ type: "audio" });
    expect(core.timeline.addTrack({ type: "video" })).toBe("main");
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t", text, "main", audio]);
    core.command.undo();
    core.command.undo();
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t", text, "main"]);
    core.command.redo();
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t", text, "main", audio]);
  });
});
