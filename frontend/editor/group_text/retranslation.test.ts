import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClauseGroupRecord, TextElement } from "../../editor_core/model";
import { createSubtitleJobsStore } from "../../editor_core/stores/subtitle_jobs";
import { createSubtitleSegmentationStore } from "../../editor_core/stores/subtitle_segmentation";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, project, settle, textTrack, trackMapping } from "../../editor_core/testing/fixtures";
import type { TranslateReply, TranslateRequest } from "../../services/subtitles/backend_jobs";
import { applyGroupSourceText } from "./apply_group_text";
import type { GroupTextContext } from "./group_context";
import { cancelGroupRetranslation, startGroupRetranslation } from "./retranslation";
import { fakeTextCommands, groupRecord } from "./testing";

const group = (id: string, start: number, ...texts: string[]): TextElement[] =>
  texts.map((content, i) => cue(`${id}${i}`, start + i, 1, { content, clauseGroupId: id }));

type Answer = (request: TranslateRequest) => Promise<TranslateReply>;
const answer =
  (text: string): Answer =>
  async () => ({ translations: [{ groupIndex: 0, text }] });

function setUp(options: { source?: TextElement[]; translation?: TextElement[]; records?: ClauseGroupRecord[] } = {}) {
  const source = options.source ?? [
    ...group("g1", 0, "One."),
    ...group("g2", 2, "Two a", "two b"),
    ...group("g3", 5, "Three."),
  ];
  const translation = options.translation ?? [
    cue("u1", 0, 1, { content: "Uno.", clauseGroupId: "g1" }),
    cue("u2", 2, 2, { content: "Dos.", clauseGroupId: "g2" }),
  ];
  const { core } = editorWith([textTrack("t", source), textTrack("tr", translation), mainTrack()], {
    port: fakePort(fakeTextCommands),
  });
  core.subtitle.setClauseGroupsForMedia({
    mediaId: "m",
    records: options.records ?? ["g1", "g2", "g3"].map((id) => groupRecord(id)),
  });
  const jobs = createSubtitleJobsStore();
  jobs.getState().setEntry("subtitleTrackMap", "p1:m", trackMapping({ trackId: "t", translationTrackId: "tr" }));
  const requests: TranslateRequest[] = [];
  const answers: Answer[] = [];
  const ctx: GroupTextContext = {
    editor: core,
    jobs,
    segmentation: createSubtitleSegmentationStore(),
    backend: {
      translate: (request) => {
        requests.push(request);
        return (answers.shift() ?? answer("Nuevo."))(request);
      },
    },
  };
  return { core, ctx, jobs, requests, answers };
}

const texts = (core: ReturnType<typeof setUp>["core"], trackId: string) =>
  core.subtitle.getCuesForTrack(trackId).map((c) => c.content);

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("startGroupRetranslation", () => {
  it.each([
    [
      "a middle group sends both neighbours",
      "g2",
      [
        { groupIndex: 1, sourceText: "One.", translationText: "Uno." },
        { groupIndex: 2, sourceText: "Three." },
      ],
    ],
    [
      "the first group sends only the next one",
      "g1",
      [{ groupIndex: 2, sourceText: "Two a two b", translationText: "Dos." }],
    ],
  ])("%s", async (_name, groupId, references) => {
    const { ctx, requests } = setUp();
    await startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: groupId });
    expect(requests[0].referenceGroups).toEqual(references);
  });

  it("sends a stored group text and no reference key for a lone group", async () => {
    const { ctx, requests } = setUp({
      source: group("g1", 0, "typed", "text"),
      records: [groupRecord("g1", { sourceText: "The stored text." })],
    });
    await startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" });
    expect(requests[0]).toEqual({
      groups: [{ text: "The stored text.", groupIndex: 0 }],
      targetLanguage: "es",
      sourceLanguage: "en",
    });
  });

  it("lays the answer onto the group, its record and the cache in one undoable step", async () => {
    const { core, ctx, jobs, answers } = setUp();
    answers.push(answer("Dos nuevo."));
    const run = startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g2" });
    expect(jobs.getState().inflightTranslateGroups).toEqual(["t:g2"]);
    expect(await run).toEqual({ status: "translated" });
    expect(jobs.getState().inflightTranslateGroups).toEqual([]);
    expect(texts(core, "tr")).toEqual(["Uno.", "Dos", "nuevo."]);
    expect(texts(core, "t")).toEqual(["One.", "Two a", "two b", "Three."]);
    const g2 = core.subtitle.getClauseGroupsForMedia("m")[1];
    expect(g2).toMatchObject({ translatedTextByLang: { es: "Dos nuevo." }, revision: 2 });
    const cache = jobs.getState().subtitleTrackMap["p1:m"].translationCache;
    expect(cache?.[0].targetLanguage).toBe("es");
    expect(cache?.[0].groups.find((g) => g.clauseGroupId === "g2")?.translationCues.map((c) => c.text)).toEqual([
      "Dos",
      "nuevo.",
    ]);
    core.command.undo();
    expect(texts(core, "tr")).toEqual(["Uno.", "Dos."]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[1].revision).toBe(1);
  });

  it("translates after two failed requests and about 2.4 s of waiting", async () => {
    vi.useFakeTimers();
    const { ctx, requests, answers } = setUp();
    answers.push(
      () => Promise.reject(new Error("Service busy")),
      () => Promise.reject(new Error("Service busy")),
    );
    let result: unknown;
    void startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" }).then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(2399);
    expect(requests).toHaveLength(2);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    await vi.runAllTimersAsync();
    expect(requests).toHaveLength(3);
    expect(result).toEqual({ status: "translated" });
  });

  it.each([
    ["the last request error", [() => Promise.reject(new Error("Service busy"))], "Service busy"],
    ["no translation in any answer", [answer(" "), answer(""), answer(" ")], "missing_target_translation"],
  ])("fails with %s", async (_name, replies, reason) => {
    const { ctx, answers } = setUp();
    ctx.sleep = async () => {};
    answers.push(...(replies as Answer[]), ...(replies as Answer[]), ...(replies as Answer[]));
    expect(await startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" })).toEqual({
      status: "failed",
      reason,
    });
  });

  it("aborts a running re-translation when the same group starts again or is cancelled", async () => {
    const { core, ctx, jobs, answers } = setUp();
    let release!: () => void;
    answers.push(
      () => new Promise((resolve) => (release = () => resolve({ translations: [{ groupIndex: 0, text: "Tarde." }] }))),
    );
    const first = startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" });
    await settle(20);
    const second = startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" });
    release();
    expect(await first).toEqual({ status: "aborted" });
    expect(jobs.getState().inflightTranslateGroups).toEqual(["t:g1"]);
    expect(await second).toEqual({ status: "translated" });
    expect(texts(core, "tr")[0]).toBe("Nuevo.");

    answers.push(
      () => new Promise((resolve) => (release = () => resolve({ translations: [{ groupIndex: 0, text: "Tarde." }] }))),
    );
    const third = startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" });
    await settle(20);
    cancelGroupRetranslation(ctx, "t", "g1");
    expect(jobs.getState().inflightTranslateGroups).toEqual([]);
    release();
    expect(await third).toEqual({ status: "aborted" });
    expect(texts(core, "tr")[0]).toBe("Nuevo.");
  });

  it("ends in project_switched without touching the project opened meanwhile", async () => {
    const { core, ctx, answers } = setUp();
    const other = project([textTrack("t", group("g1", 0, "Other.")), mainTrack()], {
      metadata: { id: "p2", name: "Q", duration: 0, createdAt: new Date(0), updatedAt: new Date(0), folderId: null },
    });
    answers.push(async () => {
      core.project.setActiveProject(other);
      return { translations: [{ groupIndex: 0, text: "Nuevo." }] };
    });
    expect(await startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: "g1" })).toEqual({
      status: "skipped",
      reason: "project_switched",
    });
    expect(texts(core, "t")).toEqual(["Other."]);
    expect(core.command.canUndo()).toBe(false);
  });

  it.each([
    ["no_mapping", (ctx: GroupTextContext) => ctx.jobs.getState().removeEntry("subtitleTrackMap", "p1:m")],
    ["clause_group_missing", () => {}, "nope"],
  ])("skips with %s", async (reason, prepare, groupId = "g1") => {
    const { ctx } = setUp();
    prepare(ctx);
    expect(await startGroupRetranslation(ctx, { projectId: "p1", trackId: "t", clauseGroupId: groupId })).toEqual({
      status: "skipped",
      reason,
    });
  });
});

describe("applyGroupSourceText", () => {
  it("projects the text onto the group and its record, one undo back", async () => {
    const { core, ctx } = setUp();
    const result = await applyGroupSourceText(ctx, {
      projectId: "p1",
      trackId: "t",
      clauseGroupId: "g2",
      sourceText: "Two new words here",
      sourceLanguage: "en",
    });
    expect(result).toEqual({ status: "translated" });
    expect(texts(core, "t")).toEqual(["One.", "Two new", "words here", "Three."]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[1]).toMatchObject({
      sourceText: "Two new words here",
      revision: 2,
    });
    core.command.undo();
    expect(texts(core, "t")).toEqual(["One.", "Two a", "two b", "Three."]);
  });

  it("re-cuts the grid without touching the record when group-first is off", async () => {
    const { core, ctx } = setUp();
    await applyGroupSourceText(ctx, {
      projectId: "p1",
      trackId: "t",
      clauseGroupId: "g1",
      sourceText: "First. Second.",
      sourceLanguage: "en",
      groupFirst: false,
    });
    expect(
      core.subtitle
        .getCuesForTrack("t")
        .slice(0, 2)
        .map((c) => [c.content, c.startTime, c.duration]),
    ).toEqual([
      ["First.", 0, 0.5],
      ["Second.", 0.5, 0.5],
    ]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0].revision).toBe(1);
  });
});
