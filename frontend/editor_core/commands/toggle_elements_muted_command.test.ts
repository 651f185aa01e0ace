import { describe, expect, it } from "vitest";
import type { AudioElement } from "../model";
import { editorWith } from "../testing/editor_harness";
import { mainTrack } from "../testing/fixtures";

const clip = (id: string, muted: boolean, startTime: number): AudioElement => ({
  id,
  name: id,
  type: "audio",
  sourceType: "upload",
  mediaId: id,
  startTime,
  duration: 1,
  trimStart: 0,
  trimEnd: 0,
  muted,
});

describe("ToggleElementsMutedCommand", () => {
  it("mutes both of one muted and one unmuted clip, then unmutes both", () => {
    const { core } = editorWith([
      mainTrack(),
      { id: "a", name: "A", type: "audio", muted: false, elements: [clip("x", true, 0), clip("y", false, 2)] },
    ]);
    const refs = [
      { trackId: "a", elementId: "x" },
      { trackId: "a", elementId: "y" },
    ];
    const muted = () => core.timeline.getTrackById({ trackId: "a" })?.elements.map((e) => e.muted);
    core.timeline.toggleElementsMuted({ elements: refs });
    expect(muted()).toEqual([true, true]);
    core.timeline.toggleElementsMuted({ elements: refs });
    expect(muted()).toEqual([false, false]);
    core.command.undo();
    expect(muted()).toEqual([true, true]);
  });
});
