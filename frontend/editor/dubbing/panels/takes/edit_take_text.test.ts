import { describe, expect, it } from "vitest";
import type { DubTake } from "../../../../editor_core/dubbing";
import { dubbingStateHarness, group } from "../../state/testing";
import { editTakeText } from "./edit_take_text";

const mergedReady: DubTake = {
  id: "a",
  clauseGroupIds: ["a", "b"],
  origin: "manual",
  status: "ready",
  targetDurationMs: 5000,
  lastGeneratedRevision: 1,
  audioArtifactPath: "/dub/a.mp3",
};

describe("editing a take's text", () => {
  it("stores a translation edit of a take of several groups as its override, stale, in one undo step", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)], {
      dubbing: {
        speakerVoices: {},
        takes: [mergedReady],
        takeOverrides: [{ kind: "merge", clauseGroupIds: ["a", "b"] }],
      },
    });
    await h.start();
    expect(h.state().takes[0]).toMatchObject({ status: "ready", text: "texto a / texto b" });
    await editTakeText.perform(h.state(), "a", "translation", "texto a / texto b", " una frase ");
    await editTakeText.perform(h.state(), "a", "source", "source a / source b", "one line");
    await h.settle();
    expect(h.state().takes[0]).toMatchObject({ status: "stale", text: "una frase", original: "one line" });
    h.core.command.undo();
    h.core.command.undo();
    await h.settle();
    expect(h.state().takes[0]).toMatchObject({ status: "ready", text: "texto a / texto b" });
  });

  it("changes nothing for an empty draft or one equal to the text it started from", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)]);
    await h.start();
    await editTakeText.perform(h.state(), "a", "translation", "texto a", "   ");
    await editTakeText.perform(h.state(), "a", "translation", "texto a ", " texto a");
    expect(h.core.command.canUndo()).toBe(false);
  });

  it("applies a source edit of a one-group take to the group's cues", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)]);
    await h.start();
    await editTakeText.perform(h.state(), "a", "source", "source a", "new words");
    await h.settle();
    expect(h.core.subtitle.getCuesForTrack("src")[0].content).toBe("new words");
    expect(h.state().takes[0].original).toBe("new words");
  });

  it("keeps a commit made while another runs and applies it after, the latest draft winning", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)]);
    await h.start();
    const first = editTakeText.perform(h.state(), "a", "translation", "texto a", "uno");
    const second = editTakeText.perform(h.state(), "a", "translation", "uno", "dos");
    const third = editTakeText.perform(h.state(), "a", "translation", "uno", "tres");
    const other = editTakeText.perform(h.state(), "b", "translation", "texto b", "otro");
    await Promise.all([first, second, third, other]);
    await h.settle();
    expect(h.state().takes.map((t) => t.text)).toEqual(["tres", "otro"]);
    expect(h.core.subtitle.getClauseGroupsForMedia("m").map((g) => g.revision)).toEqual([3, 2]);
  });

  it("is not offered for the translation without a translation track", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)], { translation: false });
    await h.start();
    expect(editTakeText.enabled(h.state(), "a", "translation", "", "")).toBe(false);
    expect(editTakeText.enabled(h.state(), "a", "source", "", "")).toBe(true);
  });
});
