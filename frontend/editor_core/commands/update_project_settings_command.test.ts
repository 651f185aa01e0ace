import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

describe("UpdateProjectSettingsCommand", () => {
  it("merges settings, undoes them, and keeps live cue edits", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    core.timeline.updateElements({
      updates: [{ trackId: "t", elementId: "a", updates: { content: "typed" } }],
      pushHistory: false,
    });
    core.project.updateSettings({ fps: 50 });
    expect(core.project.getActive().settings.fps).toBe(50);
    expect(core.subtitle.getCue("a")?.content).toBe("typed");
    expect(core.save.getIsDirty()).toBe(true);
    core.command.undo();
    expect(core.project.getActive().settings.fps).toBe(25);
  });
});
