import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

describe("UpdateElementsCommand", () => {
  it("sends typing as uncommitted content edits and the last edit as a committed one", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    const seen: [string, boolean | undefined][] = [];
    core.subtitle.subscribe({}, (s) => seen.push([s.kind, s.committed]));
    let timelineNotes = 0;
    core.timeline.subscribe(() => timelineNotes++);
    core.timeline.updateElements({
      updates: [{ trackId: "t", elementId: "a", updates: { content: "h" } }],
      pushHistory: false,
    });
    core.timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { content: "hi" } }] });
    core.timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { color: "#ff0000" } }] });
    expect(seen).toEqual([
      ["content-edit", false],
      ["content-edit", true],
      ["style-edit", undefined],
    ]);
    expect(timelineNotes).toBe(1);
    expect(core.command.canUndo()).toBe(true);
    core.command.undo();
    core.command.undo();
    expect(core.subtitle.getCue("a")?.content).toBe("h");
  });
});
