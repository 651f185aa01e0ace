import { describe, expect, it } from "vitest";
import { editorWith, fakeTrackMap } from "../testing/editor_harness";
import { cached, cue, mainTrack, textTrack } from "../testing/fixtures";

describe("ReplaceTextTrackElementsCommand and ReconcileClauseGroupsCommand", () => {
  it("replaces cues, reconciles groups in one step, and undo restores groups and mappings", () => {
    const trackMap = fakeTrackMap({
      "p1:m": {
        trackId: "t",
        jobId: "j",
        mediaId: "m",
        projectId: "p1",
        mediaFingerprint: "f",
        sourceLanguage: "en",
        translationCache: [{ targetLanguage: "es", groups: [cached("g")] }],
      },
    });
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1, { clauseGroupId: "g" })]), mainTrack()], { trackMap });
    core.subtitle.setClauseGroupsForMedia({
      mediaId: "m",
      records: [{ id: "g", mediaId: "m", envelope: { start: 0, end: 1 }, sentenceIndex: 0, revision: 2 }],
    });
    core.timeline.replaceTextTrackElements({
      trackId: "t",
      elements: [cue("a", 0, 0.5, { clauseGroupId: "g" }), cue("b", 0.5, 1, { clauseGroupId: "g" })],
      reconcileSourceTrackId: "t",
    });
    const [record] = core.subtitle.getClauseGroupsForMedia("m");
    expect(record.id).not.toBe("g");
    expect(record.envelope).toEqual({ start: 0, end: 1.5 });
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.clauseGroupId)).toEqual([record.id, record.id]);
    expect(trackMap.getTrackMap()["p1:m"].translationCache).toEqual([{ targetLanguage: "es", groups: [] }]);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.id)).toEqual(["a"]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0]).toMatchObject({ id: "g", revision: 2 });
    expect(trackMap.getTrackMap()["p1:m"].translationCache).toEqual([{ targetLanguage: "es", groups: [cached("g")] }]);
  });
});
