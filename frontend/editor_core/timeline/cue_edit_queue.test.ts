import { describe, expect, it } from "vitest";
import { CueEditQueue } from "./cue_edit_queue";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, settle, textTrack } from "../testing/fixtures";
import type { CueEditResult } from "../native_commands";

describe("CueEditQueue", () => {
  it("never lets an earlier edit's late reply overwrite a later edit", async () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 2), cue("b", 2, 2)]), mainTrack()]);
    const queue = new CueEditQueue({
      getCues: (id) => core.subtitle.getCuesForTrack(id),
      apply: (id, r) => core.timeline.replaceTextTrackElements({ trackId: id, elements: r.elements }),
    });
    let releaseFirst: () => void = () => {};
    const seenBySecond: string[] = [];
    const first = queue.edit(
      "t",
      (elements) =>
        new Promise<CueEditResult>((resolve) => {
          releaseFirst = () =>
            resolve({
              ok: true,
              nextSelectedElementId: null,
              elements: elements.map((e) => ({ ...e, content: e.content + "1" })),
            });
        }),
    );
    const second = queue.edit("t", async (elements) => {
      seenBySecond.push(...elements.map((e) => e.content));
      return { ok: true, nextSelectedElementId: null, elements: elements.filter((e) => e.id !== "b") };
    });
    await settle();
    releaseFirst();
    await Promise.all([first, second]);
    expect(seenBySecond).toEqual(["a1", "b1"]);
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["a1"]);
    core.command.undo();
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["a", "b"]);
  });

  it("keeps going after a failed edit and leaves refused edits unapplied", async () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 2)]), mainTrack()]);
    const queue = new CueEditQueue({
      getCues: (id) => core.subtitle.getCuesForTrack(id),
      apply: (id, r) => core.timeline.replaceTextTrackElements({ trackId: id, elements: r.elements }),
    });
    const failed = queue.edit("t", async () => {
      throw "boom";
    });
    const refused = queue.edit("t", async () => ({
      ok: false,
      nextSelectedElementId: null,
      reason: "next_cue_not_found",
      elements: [],
    }));
    await expect(failed).rejects.toBe("boom");
    await expect(refused).resolves.toMatchObject({ reason: "next_cue_not_found" });
    expect(core.subtitle.getCuesForTrack("t")).toHaveLength(1);
    expect(core.command.canUndo()).toBe(false);
  });
});
