import { describe, expect, it } from "vitest";
import type { AudioElement } from "../model";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack, videoElement } from "../testing/fixtures";

const clip: AudioElement = {
  id: "au",
  name: "a",
  type: "audio",
  sourceType: "upload",
  mediaId: "m",
  startTime: 0,
  duration: 1,
  trimStart: 0,
  trimEnd: 0,
};

describe("MoveElementCommand", () => {
  it("moving a cue on its track swaps that cue alone, with a timing signal, and so does its undo", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1), cue("b", 2, 1), cue("c", 4, 1)]), mainTrack()]);
    const seen: { kind: string; cueIds?: string[] }[] = [];
    core.subtitle.subscribe({}, (s) => seen.push({ kind: s.kind, cueIds: s.cueIds }));
    const before = core.subtitle.getCue("c");
    core.timeline.moveElement({ sourceTrackId: "t", targetTrackId: "t", elementId: "a", newStartTime: 3 });
    expect(seen).toEqual([{ kind: "timing-edit", cueIds: ["a"] }]);
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.id)).toEqual(["b", "a", "c"]);
    expect(core.subtitle.getVisibleAt({ trackIds: ["t"], time: 3.5 }).map((c) => c.id)).toEqual(["a"]);
    expect(core.subtitle.getCue("c")).toBe(before);
    core.command.undo();
    expect(seen.at(-1)).toEqual({ kind: "timing-edit", cueIds: ["a"] });
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(core.subtitle.getCue("a")?.startTime).toBe(0);
    // A change beyond timing re-indexes the track.
    const tracks = core.timeline.getTracks();
    core.timeline.updateTracks(
      tracks.map((t) =>
        t.id === "t" ? { ...t, elements: t.elements.map((e) => (e.id === "b" ? { ...e, content: "x" } : e)) } : t,
      ),
    );
    expect(seen.at(-1)?.kind).toBe("structural");
    expect(core.subtitle.getCue("b")?.content).toBe("x");
  });

  it("a cue move leaves the other text track and the project's own list as they were, and is saved", () => {
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1), cue("b", 2, 1)]), textTrack("u", [cue("x", 0, 1)])]);
    const project = core.project.getActive();
    const other = core.timeline.getTrackById({ trackId: "u" });
    core.timeline.moveElement({ sourceTrackId: "t", targetTrackId: "t", elementId: "b", newStartTime: 3 });
    expect(core.timeline.getTrackById({ trackId: "u" })).toBe(other);
    expect(core.timeline.getTrackById({ trackId: "t" })?.elements.map((e) => e.startTime)).toEqual([0, 3]);
    // Its watchers are not woken for cues that live in the subtitle manager.
    expect(core.project.getActive()).toBe(project);
    const saved = core.project.currentSnapshot()?.tracks.find((t) => t.id === "t");
    expect(saved?.elements.map((e) => e.startTime)).toEqual([0, 3]);
    core.command.undo();
    expect(core.project.currentSnapshot()?.tracks[0].elements.map((e) => e.startTime)).toEqual([0, 2]);
    expect(core.timeline.getTrackById({ trackId: "u" })).toBe(other);
  });

  it("removes a text track left empty and keeps the main track", () => {
    const { core } = editorWith([textTrack("t1", [cue("a", 0, 1)]), textTrack("t2", []), mainTrack()]);
    core.timeline.moveElement({ sourceTrackId: "t1", targetTrackId: "t2", elementId: "a", newStartTime: 4 });
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t2", "main"]);
    expect(core.subtitle.getCue("a")?.startTime).toBe(4);
    expect(core.subtitle.getTrackIds()).toEqual(["t2"]);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t1").map((c) => c.id)).toEqual(["a"]);
  });

  it("moves a clip off an audio track onto a new track and keeps audio tracks last", () => {
    const { core } = editorWith([mainTrack(), { id: "a1", name: "A", type: "audio", muted: false, elements: [clip] }]);
    core.timeline.moveElement({
      sourceTrackId: "a1",
      targetTrackId: "new",
      elementId: "au",
      newStartTime: 2,
      createTrack: { type: "audio", index: 0 },
    });
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => `${t.type}:${t.elements.length}`)).toEqual(["video:0", "audio:1"]);
    expect(tracks[1].elements[0].startTime).toBe(2);
  });

  it("never moves the visual clip of the main track", () => {
    const video = videoElement("v");
    const { core } = editorWith([mainTrack([video]), { id: "v2", name: "V", type: "video", elements: [] }]);
    core.timeline.moveElement({ sourceTrackId: "main", targetTrackId: "v2", elementId: "v", newStartTime: 3 });
    expect(core.timeline.getTracks()[0].elements).toHaveLength(1);
  });
});
