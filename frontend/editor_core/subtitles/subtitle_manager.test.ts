import { describe, expect, it } from "vitest";
import { cue, project, textTrack } from "../testing/fixtures";
import type { TextElement } from "../model";
import { SubtitleManager } from "./subtitle_manager";
import type { SubtitleSignal } from "./subtitle_signal";

function hydrated() {
  const m = new SubtitleManager();
  m.hydrateFromProject(
    project([textTrack("t1", [cue("b", 2, 1), cue("a", 0, 5), cue("c", 2, 0.5)]), textTrack("t2", [cue("x", 1, 1)])]),
  );
  return m;
}

describe("SubtitleManager", () => {
  it("orders cues by start then id and finds visible ones, excluding the end instant", () => {
    const m = hydrated();
    expect(m.getCuesForTrack("t1").map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(m.getVisibleAt({ time: 2.2 }).map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(m.getVisibleAt({ time: 5 }).map((c) => c.id)).toEqual([]);
    expect(m.getVisibleAt({ time: 2.5, trackIds: ["t1"] }).map((c) => c.id)).toEqual(["a", "b"]);
    expect(m.getActiveAt({ time: 1.5 })?.id).toBe("a");
    expect(m.getVisibleAt({ time: NaN })).toEqual([]);
  });

  it.each([
    [{ content: "new" }, "content-edit"],
    [{ content: "new", startTime: 0.1 }, "timing-edit"],
    [{ duration: 3 }, "timing-edit"],
    [{ color: "#000000" }, "style-edit"],
  ])("patch %o emits %s", (patch, kind) => {
    const m = hydrated();
    const seen: SubtitleSignal[] = [];
    m.subscribe({}, (s) => seen.push(s));
    m.patchCue({ id: "b", patch });
    expect(seen.map((s) => s.kind)).toEqual([kind]);
    expect(m.getCue("b")).toMatchObject(patch);
  });

  it("re-sorts on a timing edit", () => {
    const m = hydrated();
    m.patchCue({ id: "a", patch: { startTime: 3 } });
    expect(m.getCuesForTrack("t1").map((c) => c.id)).toEqual(["b", "c", "a"]);
    expect(m.getVisibleAt({ time: 7.9 }).map((c) => c.id)).toEqual(["a"]);
  });

  it("merges signals of a transaction by kind and raises the version once", () => {
    const m = hydrated();
    const seen: SubtitleSignal[] = [];
    m.subscribe({ kinds: ["timing-edit"] }, (s) => seen.push(s));
    const v = m.getVersion();
    m.transaction(() => {
      m.patchCue({ id: "a", patch: { startTime: 0.1 } });
      m.transaction(() => m.patchCue({ id: "x", patch: { duration: 2 } }));
      m.patchCue({ id: "b", patch: { startTime: 2.1 } });
    });
    expect(m.getVersion()).toBe(v + 1);
    expect(seen).toEqual([{ kind: "timing-edit", trackIds: ["t1", "t2"], cueIds: ["a", "x", "b"] }]);
  });

  it("projects a track whose cues did not change as the same object", () => {
    const m = hydrated();
    const base = [textTrack("t1", []), textTrack("t2", [])];
    const [t1, t2] = m.projectToTracks(base);
    m.patchCue({ id: "x", patch: { content: "new" } });
    const [u1, u2] = m.projectToTracks(base);
    expect(u1).toBe(t1);
    expect(u2).not.toBe(t2);
    expect(u2.elements[0]).toMatchObject({ id: "x", content: "new" });
    m.retimeCues({ trackId: "t1", cues: [{ ...(m.getCue("a") as TextElement), startTime: 9 }] });
    expect(m.projectToTracks(base)[0].elements.map((c) => c.id)).toEqual(["b", "c", "a"]);
    // Another base track (renamed, say) is projected anew.
    expect(m.projectToTracks([{ ...base[0], name: "R" }, base[1]])[0]).not.toBe(t1);
  });

  it("moves cues between tracks and removes tracks", () => {
    const m = hydrated();
    m.moveCue({ id: "a", targetTrackId: "t2", newStartTime: 4 });
    expect(m.getCuesForTrack("t2").map((c) => c.id)).toEqual(["x", "a"]);
    expect(m.getCuesForTrack("t1").map((c) => c.id)).toEqual(["b", "c"]);
    const v = m.getVersion();
    m.moveCue({ id: "b", targetTrackId: "t1" });
    expect(m.getVersion()).toBe(v);
    m.removeTrack({ trackId: "t2" });
    expect(m.getCue("a")).toBeNull();
    expect(m.getTrackIds()).toEqual(["t1"]);
  });

  it("restores an undo snapshot with clause groups, dropping media the snapshot lacks", () => {
    const m = hydrated();
    m.setClauseGroupsForMedia({ mediaId: "m1", records: [] });
    const snap = m.snapshotForUndo({ trackIds: ["t1"], includeClauseGroups: true });
    m.replaceTrackCues({ trackId: "t1", cues: [cue("z", 0, 1)] });
    m.setClauseGroupsForMedia({ mediaId: "m2", records: [] });
    const kinds: string[] = [];
    m.subscribe({}, (s) => kinds.push(s.kind));
    m.restoreFromUndo(snap);
    expect(m.getCuesForTrack("t1").map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(m.getCue("z")).toBeNull();
    expect(Object.keys(m.getAllClauseGroups())).toEqual(["m1"]);
    expect(kinds).toEqual(["structural", "clause-groups-changed"]);
    expect(m.projectToTracks([textTrack("t1", [])])[0].elements.map((e) => e.id)).toEqual(["a", "b", "c"]);
  });
});
