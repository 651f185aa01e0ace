import { describe, expect, it } from "vitest";
import { runAction } from "./core_actions";
import { editorWith } from "./testing/editor_harness";
import { cue, mainTrack, textTrack } from "./testing/fixtures";

describe("core actions", () => {
  it("runs undo and redo only when the history allows, and bookmarks the playhead", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    expect(runAction(core, "undo")).toBe(false);
    core.timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { content: "x" } }] });
    expect(runAction(core, "undo")).toBe(true);
    expect(core.subtitle.getCue("a")?.content).toBe("a");
    expect(runAction(core, "redo")).toBe(true);
    expect(core.subtitle.getCue("a")?.content).toBe("x");
    core.playback.seek({ time: 0.5, fromInternal: true });
    expect(runAction(core, "toggle-bookmark")).toBe(true);
    expect(core.project.getBookmarks()).toEqual([0.52]);
    expect(runAction(core, "no-such-action")).toBe(false);
  });
});
