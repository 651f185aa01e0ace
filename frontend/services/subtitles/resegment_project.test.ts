import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TextElement } from "../../editor_core/model";
import { mainTrack, project } from "../../editor_core/testing/fixtures";
import { fitToEnvelope } from "./resegment_project";
import { subtitleHarness, tokensOf } from "./testing/fake_backend";

const WORDS = "One two three. Four five. Six seven eight nine.";

async function transcribedAndTranslated() {
  const h = subtitleHarness();
  h.backend.on("GET /subtitles/jobs/j1/result/download", () => ({ wordTimingRef: "r", mediaFingerprint: "fp" }));
  h.backend.on("GET /subtitles/jobs/j1/words", () => ({
    version: 1,
    jobId: "j1",
    provider: "x",
    sourceLanguage: "en",
    createdAt: "",
    tokens: tokensOf(WORDS),
  }));
  h.backend.on("GET /usage", () => ({ usage: { availableCredits: 0, totalCredits: 0 } }));
  h.backend.on("POST /translation/translate", (body) => ({
    translations: (body as { groups: { text: string; groupIndex: number }[] }).groups.map((g) => ({
      groupIndex: g.groupIndex,
      text: g.text.toUpperCase(),
    })),
  }));
  const core = h.openEditor(project([mainTrack()]));
  await h.service.applySubtitleResult("j1", "p1", "m1");
  await h.service.translateSubtitles("p1", "es");
  return { h, core };
}

const snapshot = (tracks: { elements: unknown[] }[]) =>
  tracks.slice(0, 2).map((t) => (t.elements as TextElement[]).map((e) => [e.clauseGroupId, e.content, e.startTime]));

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("re-segmentation", () => {
  it("keeps every group id, text and translation when the settings did not change", async () => {
    const { h, core } = await transcribedAndTranslated();
    // The user's edit of a group's text survives through its record.
    const first = core.subtitle.getClauseGroupsForMedia("m1")[0];
    core.subtitle.setClauseGroupsForMedia({
      mediaId: "m1",
      records: core.subtitle
        .getClauseGroupsForMedia("m1")
        .map((r) => (r.id === first.id ? { ...r, sourceText: "Uno dos tres." } : r)),
    });
    const before = snapshot(core.timeline.getTracks());
    const groups = core.subtitle.getClauseGroupsForMedia("m1").map((r) => r.id);
    const undoable = core.command.canUndo();
    expect(await h.service.reSegmentProject("p1")).toBe(1);
    const after = snapshot(core.timeline.getTracks());
    expect(after[0][0]).toEqual([first.id, "Uno dos tres.", 0]);
    expect(after[0].slice(1)).toEqual(before[0].slice(1));
    expect(after[1]).toEqual(before[1]);
    expect(core.subtitle.getClauseGroupsForMedia("m1").map((r) => r.id)).toEqual(groups);
    expect(h.jobs.getState().getTrackMapping("p1", "m1")?.translationLanguage).toBe("es");
    expect(core.command.canUndo()).toBe(undoable);
  });

  it("gives a group that moved by 1 ms the block's id and pours no old text into it", async () => {
    const { h, core } = await transcribedAndTranslated();
    const [moved, ...rest] = core.subtitle.getClauseGroupsForMedia("m1");
    core.subtitle.setClauseGroupsForMedia({
      mediaId: "m1",
      records: [
        { ...moved, envelope: { ...moved.envelope, end: moved.envelope.end + 0.001 }, sourceText: "Edited." },
        ...rest,
      ],
    });
    await h.service.reSegmentProject("p1");
    const [firstCue] = core.subtitle.getCuesForTrack(core.timeline.getTracks()[0].id);
    expect(firstCue.clauseGroupId).not.toBe(moved.id);
    expect(firstCue.content).toBe("One two three.");
    // The translation still follows by time.
    expect((core.timeline.getTracks()[1].elements[0] as TextElement).content).toBe("ONE TWO THREE.");
  });

  it("drops a translation track the user emptied, and its language from the cache", async () => {
    const { h, core } = await transcribedAndTranslated();
    const translationId = core.timeline.getTracks()[1].id;
    core.timeline.updateTracks(
      core.timeline.getTracks().map((t) => (t.id === translationId ? { ...t, elements: [] } : t)),
    );
    await h.service.reSegmentProject("p1");
    expect(core.timeline.getTracks().map((t) => t.name)).toEqual(["Subtitles", "Main Track"]);
    const mapping = h.jobs.getState().getTrackMapping("p1", "m1")!;
    expect(mapping.translationTrackId).toBeUndefined();
    expect(mapping.translationCache?.map((e) => e.targetLanguage)).toEqual([]);
  });

  it("fits new cues into the old span", () => {
    const c = (start: number, duration: number) => ({
      id: "x",
      name: "",
      type: "text" as const,
      content: "",
      startTime: start,
      duration,
      trimStart: 0,
      trimEnd: 0,
    });
    const times = (cues: TextElement[]) => cues.map((e) => [e.startTime, e.duration]);
    expect(times(fitToEnvelope([c(1, 1)], { start: 5, end: 8 }))).toEqual([[5, 3]]);
    expect(times(fitToEnvelope([c(1, 0), c(1, 0)], { start: 0, end: 3 }))).toEqual([
      [0, 1.5],
      [1.5, 1.5],
    ]);
    expect(times(fitToEnvelope([c(0, 1), c(1, 1)], { start: 10, end: 14 }))).toEqual([
      [10, 2],
      [12, 2],
    ]);
    expect(times(fitToEnvelope([c(0, 1), c(1, 1)], undefined))).toEqual([
      [0, 1],
      [1, 1],
    ]);
  });
});
