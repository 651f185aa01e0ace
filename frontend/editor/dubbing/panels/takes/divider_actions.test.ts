import { describe, expect, it } from "vitest";
import { dubbingStateHarness, group } from "../../state/testing";
import { NO_ROOM_TO_INSERT } from "../../state";
import { insertTake, mergeTakes } from "./divider_actions";

describe("the divider between takes", () => {
  it("refuses a take before a first take starting at 0.3 s, with the warning", async () => {
    const h = dubbingStateHarness([group("a", 0.3, 2), group("b", 3, 5)]);
    await h.start();
    expect(insertTake.enabled(h.state(), null, "a")).toBe(false);
    insertTake.perform(h.state(), null, "a");
    expect(h.warnings).toEqual([NO_ROOM_TO_INSERT]);
    expect(h.core.command.canUndo()).toBe(false);
  });

  it("adds an empty 1.5 s take after the last one, copied from its cue, and makes it the active take", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)]);
    await h.start();
    expect(insertTake.enabled(h.state(), "b", null)).toBe(true);
    insertTake.perform(h.state(), "b", null);
    await h.settle();
    const cues = h.core.subtitle.getCuesForTrack("src");
    const added = cues[cues.length - 1];
    expect(added).toMatchObject({ startTime: 5, duration: 1.5, content: "" });
    expect(added.id).not.toBe("s-b");
    const takes = h.state().takes;
    expect(takes).toHaveLength(3);
    expect(h.state().activeTakeId).toBe(added.clauseGroupId);
    expect(takes[2]).toMatchObject({ takeId: added.clauseGroupId, start: 5, end: 6.5, text: "" });
    h.core.command.undo();
    await h.settle();
    expect(h.state().takes).toHaveLength(2);
  });

  it("merges two neighbours into one manual take, one undo step", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5), group("c", 6, 8)]);
    await h.start();
    expect(mergeTakes.enabled(h.state(), null, "a")).toBe(false);
    mergeTakes.perform(h.state(), "a", "b");
    await h.settle();
    expect(h.state().takes.map((t) => t.clauseGroupIds)).toEqual([["a", "b"], ["c"]]);
    expect(h.stored().takes[0].origin).toBe("manual");
    h.core.command.undo();
    await h.settle();
    expect(h.state().takes).toHaveLength(3);
  });
});
