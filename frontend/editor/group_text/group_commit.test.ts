import { afterEach, describe, expect, it, vi } from "vitest";
import type { ClauseGroupRecord } from "../../editor_core/model";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack } from "../../editor_core/testing/fixtures";
import { commitGroupTextEdits, commitSingleGroupEdit, runGroupFirst, type CommitTarget } from "./group_commit";
import { fakeTextAdapter, fakeTextCommands, groupRecord } from "./testing";

function setUp(records: ClauseGroupRecord[] = [groupRecord("g", { sourceText: "hello world" })]) {
  const port = fakePort(fakeTextCommands);
  const { core } = editorWith(
    [
      textTrack("t", [
        cue("a", 0, 2, { content: "hello", clauseGroupId: "g" }),
        cue("b", 2, 2, { content: "world", clauseGroupId: "g" }),
        cue("c", 4, 2, { content: "apart", clauseGroupId: "h" }),
      ]),
      textTrack("tr", [
        cue("x", 0, 2, { content: "hola", clauseGroupId: "g" }),
        cue("y", 2, 2, { content: "mundo", clauseGroupId: "g" }),
      ]),
      mainTrack(),
    ],
    { port },
  );
  core.subtitle.setClauseGroupsForMedia({ mediaId: "m", records });
  return { core, port };
}

const source = (cueId: string, content: string): CommitTarget => ({
  kind: "source",
  mediaId: "m",
  language: "en",
  trackId: "t",
  groupEdits: new Map([["g", [{ cueId, content }]]]),
});
const texts = (core: ReturnType<typeof setUp>["core"], trackId: string) =>
  core.subtitle.getCuesForTrack(trackId).map((c) => c.content);

afterEach(() => vi.restoreAllMocks());

describe("commitGroupTextEdits", () => {
  it("commits cues and the group's record in one undoable step", async () => {
    const { core } = setUp();
    const result = await commitGroupTextEdits(core, { targets: [source("b", "there")] });
    expect(result).toEqual({ status: "committed", textChanged: true });
    expect(texts(core, "t")).toEqual(["hello", "there", "apart"]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0]).toMatchObject({ sourceText: "hello there", revision: 2 });
    core.command.undo();
    expect(texts(core, "t")).toEqual(["hello", "world", "apart"]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0]).toMatchObject({ sourceText: "hello world", revision: 1 });
  });

  it("undoes to the text from before live typing", async () => {
    const { core } = setUp();
    core.subtitle.patchCue({ id: "b", patch: { content: "ther" } });
    await commitGroupTextEdits(core, {
      targets: [source("b", "there")],
      preCommitRestore: { cueId: "b", content: "world" },
    });
    core.command.undo();
    expect(texts(core, "t")).toEqual(["hello", "world", "apart"]);
  });

  it("gives noop without an undo entry when nothing changes", async () => {
    const { core } = setUp();
    const result = await commitGroupTextEdits(core, { targets: [source("a", "hello")] });
    expect(result).toEqual({ status: "noop", textChanged: false });
    expect(core.command.canUndo()).toBe(false);
  });

  it("keeps the translation's cue count and drops a language left blank", async () => {
    const { core } = setUp([groupRecord("g", { translatedTextByLang: { es: "hola mundo", fr: "salut" } })]);
    const translation = (edits: { cueId: string; content: string }[]) =>
      commitSingleGroupEdit(core, {
        kind: "translation",
        mediaId: "m",
        language: "es",
        trackId: "tr",
        clauseGroupId: "g",
        edits,
        configFor: () => ({ sourceLanguage: "es", maxLines: 1, maxCharsPerLine: 10 }),
      });
    await translation([{ cueId: "x", content: "una traducción mucho más larga que el límite" }]);
    expect(texts(core, "tr")).toEqual(["una traducción mucho más larga que el límite", "mundo"]);
    await translation([
      { cueId: "x", content: " " },
      { cueId: "y", content: "" },
    ]);
    expect(core.subtitle.getCuesForTrack("tr")).toHaveLength(2);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0].translatedTextByLang).toEqual({ fr: "salut" });
  });

  it.each([
    ["a group without a record", [], "a"],
    ["a cue outside the group", [groupRecord("g")], "c"],
  ])("skips %s", async (_name, records, cueId) => {
    const { core } = setUp(records);
    expect(await commitGroupTextEdits(core, { targets: [source(cueId, "new")] })).toEqual({
      status: "skipped",
      textChanged: false,
    });
  });

  it("plans again when edits land while it computes, then commits last-write-wins", async () => {
    const { core } = setUp();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    let typed = 0;
    const racing = {
      ...fakeTextAdapter,
      joinTexts: async (list: string[]) => {
        core.subtitle.patchCue({ id: "c", patch: { content: `typed ${++typed}` } });
        return fakeTextAdapter.joinTexts(list);
      },
    };
    const result = await commitGroupTextEdits(core, { targets: [source("b", "there")], native: racing });
    expect(typed).toBe(3);
    expect(result.status).toBe("committed");
    expect(warn).toHaveBeenCalledWith(
      "[subtitle] group text commit raced with concurrent edits; committing last-write-wins",
    );
    // The third attempt's plan wins over the typing that raced it.
    expect(texts(core, "t")).toEqual(["hello", "there", "typed 2"]);
  });

  it("retries once and commits without a warning when the race settles", async () => {
    const { core } = setUp();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    let calls = 0;
    const racing = {
      ...fakeTextAdapter,
      joinTexts: async (list: string[]) => {
        if (++calls === 1) core.subtitle.patchCue({ id: "c", patch: { content: "typed" } });
        return fakeTextAdapter.joinTexts(list);
      },
    };
    await commitGroupTextEdits(core, { targets: [source("b", "there")], native: racing });
    expect(calls).toBe(2);
    expect(warn).not.toHaveBeenCalled();
    expect(texts(core, "t")).toEqual(["hello", "there", "typed"]);
  });
});

describe("runGroupFirst", () => {
  it.each([
    ["committed", 0],
    ["noop", 0],
    ["skipped", 1],
  ] as const)("after %s runs the fallback %i times", async (status, times) => {
    const fallback = vi.fn();
    await runGroupFirst({ commit: async () => ({ status, textChanged: false }), fallback, warnLabel: "label" });
    expect(fallback).toHaveBeenCalledTimes(times);
  });

  it("logs the label and falls back when the commit fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const fallback = vi.fn();
    const error = new Error("planGroupTextProjection: userBoundaries length mismatch");
    await runGroupFirst({ commit: () => Promise.reject(error), fallback, warnLabel: "the label" });
    expect(warn).toHaveBeenCalledWith("the label", error);
    expect(fallback).toHaveBeenCalledOnce();
  });
});
