import { describe, expect, it } from "vitest";
import { cue, textTrack, mainTrack } from "../testing/fixtures";
import { editorWith } from "../testing/editor_harness";

describe("CommandManager through the timeline", () => {
  it("undoes two edits back to the first state, redoes in order, and a new edit clears redo", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    const { timeline, command } = core;
    const content = () => core.subtitle.getCue("a")?.content as string;
    timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { content: "one" } }] });
    timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { content: "two" } }] });
    command.undo();
    command.undo();
    expect(content()).toBe("a");
    expect(command.canUndo()).toBe(false);
    command.redo();
    expect(content()).toBe("one");
    command.redo();
    expect(content()).toBe("two");
    command.undo();
    timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { content: "three" } }] });
    expect(command.canRedo()).toBe(false);
    command.undo();
    expect(content()).toBe("one");
  });

  it("keeps a throwing command out of the history", () => {
    const { core } = editorWith([textTrack("t", [])]);
    expect(() =>
      core.timeline.insertElement({
        element: { type: "video", mediaId: "m", duration: 2 },
        placement: {},
      }),
    ).toThrow("Main video track is missing");
    expect(core.command.canUndo()).toBe(false);
  });

  it("runs a batch forwards and undoes it backwards", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1), cue("b", 1, 1)])]);
    core.timeline.updateElements({
      updates: [
        { trackId: "t", elementId: "a", updates: { content: "A" } },
        { trackId: "t", elementId: "b", updates: { content: "B" } },
      ],
    });
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["A", "B"]);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["a", "b"]);
    core.command.redo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["A", "B"]);
  });
});
