import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import { cached, cue, project, settle, textTrack, trackMapping } from "../testing/fixtures";
import { ClauseGroupTextSync } from "./clause_group_text_sync";
import { buildClauseGroupRecords } from "./clause_groups";
import { reconcileClauseGroups } from "./reconcile_clause_groups";
import { SubtitleManager } from "./subtitle_manager";

const mapping = trackMapping({
  trackId: "src",
  translationTrackId: "tr",
  translationCache: [{ targetLanguage: "es", groups: [cached("g1"), cached("g2")] }],
});

function setup() {
  const subtitles = new SubtitleManager();
  subtitles.hydrateFromProject(
    project(
      [
        textTrack("src", [
          cue("a", 0, 1, { clauseGroupId: "g1" }),
          cue("b", 1, 1, { clauseGroupId: "g1" }),
          cue("c", 3, 1, { clauseGroupId: "g2" }),
        ]),
        textTrack("tr", [cue("ta", 0, 2, { clauseGroupId: "g1", content: "hola" })]),
      ],
      {
        clauseGroups: {
          m: [
            {
              id: "g1",
              mediaId: "m",
              envelope: { start: 0, end: 2 },
              sentenceIndex: 0,
              revision: 3,
              sourceText: "a b",
            },
            { id: "g2", mediaId: "m", envelope: { start: 3, end: 4 }, sentenceIndex: 1, revision: 1, sourceText: "c" },
          ],
        },
      },
    ),
  );
  return subtitles;
}

describe("clause-group records", () => {
  it("builds one record per group in first-appearance order", () => {
    const records = buildClauseGroupRecords("m", [
      { clauseGroupId: "g2", startTime: 5, endTime: 6, sentenceIndex: 2 },
      { clauseGroupId: "g1", startTime: 0, endTime: 1, sentenceIndex: 0 },
      { clauseGroupId: "g2", startTime: 4, endTime: 7, sentenceIndex: 3, speakerId: "S1" },
    ]);
    expect(records).toEqual([
      { id: "g2", mediaId: "m", envelope: { start: 4, end: 7 }, sentenceIndex: 2, revision: 0, speakerId: "S1" },
      { id: "g1", mediaId: "m", envelope: { start: 0, end: 1 }, sentenceIndex: 0, revision: 0 },
    ]);
  });
});

describe("reconcileClauseGroups", () => {
  function run(shift: number) {
    const subtitles = setup();
    let trackMap: Record<string, SubtitleTrackMapping> = { "p1:m": mapping };
    let dubbing: Record<string, unknown> = {
      m: { takes: [{ id: "g1", clauseGroupIds: ["g1"] }], takeOverrides: [{ kind: "split", clauseGroupId: "g1" }] },
    };
    subtitles.patchCue({ id: "a", patch: { startTime: shift, duration: 1 - shift } });
    reconcileClauseGroups(
      {
        subtitles,
        getTrackMap: () => trackMap,
        setTrackMapping: (k, m) => (trackMap = { ...trackMap, [k]: m }),
        updateDubbingData: (fn) => (dubbing = fn(dubbing)),
      },
      "src",
    );
    return { subtitles, trackMap, dubbing };
  }

  it("keeps the id for a 0.5 ms move", () => {
    const { subtitles, trackMap } = run(0.0005);
    const g1 = subtitles.getClauseGroupsForMedia("m")[0];
    expect(g1).toMatchObject({ id: "g1", revision: 3, envelope: { start: 0.0005, end: 2 } });
    expect(trackMap["p1:m"].translationCache?.[0].groups).toHaveLength(2);
  });

  it("renews the id for a 2 ms move everywhere it is used", () => {
    const { subtitles, trackMap, dubbing } = run(0.002);
    const [g1, g2] = subtitles.getClauseGroupsForMedia("m");
    expect(g1.id).not.toBe("g1");
    expect(g1).toMatchObject({ revision: 0, sourceText: "a b" });
    expect(g2).toMatchObject({ id: "g2", revision: 1 });
    expect(subtitles.getCue("a")?.clauseGroupId).toBe(g1.id);
    expect(subtitles.getCue("ta")?.clauseGroupId).toBe(g1.id);
    expect(dubbing.m).toEqual({
      takes: [{ id: g1.id, clauseGroupIds: [g1.id] }],
      takeOverrides: [{ kind: "split", clauseGroupId: g1.id }],
    });
    expect(trackMap["p1:m"].translationCache).toEqual([{ targetLanguage: "es", groups: [cached("g2")] }]);
  });
});

describe("ClauseGroupTextSync", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function sync(join: (texts: string[]) => Promise<string>) {
    const subtitles = setup();
    const calls: string[][] = [];
    const s = new ClauseGroupTextSync({
      subtitles,
      getTrackMap: () => ({ "p1:m": mapping }),
      joinCueTexts: (texts) => {
        calls.push(texts);
        return join(texts);
      },
    });
    return { subtitles, calls, s };
  }

  it("ignores uncommitted edits and flushes two quick commits once", async () => {
    const { subtitles, calls } = sync(async (t) => t.join(" "));
    subtitles.patchCue({ id: "a", patch: { content: "A" } });
    await vi.advanceTimersByTimeAsync(300);
    expect(calls).toEqual([]);
    expect(subtitles.getClauseGroupsForMedia("m")[0].revision).toBe(3);
    subtitles.patchCue({ id: "a", patch: { content: "A" }, committed: true });
    await vi.advanceTimersByTimeAsync(100);
    subtitles.patchCue({ id: "b", patch: { content: "B" }, committed: true });
    await vi.advanceTimersByTimeAsync(199);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual([["A", "B"], ["hola"]]);
    const g1 = subtitles.getClauseGroupsForMedia("m")[0];
    expect(g1).toMatchObject({ sourceText: "A B", revision: 4, translatedTextByLang: { es: "hola" } });
  });

  it("joins nothing on load and only the edited group's changed side after an edit", async () => {
    const subtitles = new SubtitleManager();
    const calls: string[][] = [];
    new ClauseGroupTextSync({
      subtitles,
      getTrackMap: () => ({ "p1:m": mapping }),
      joinCueTexts: async (texts) => {
        calls.push(texts);
        return texts.join(" ");
      },
    });
    const loaded = setup();
    subtitles.hydrateFromProject(
      project([textTrack("src", loaded.getCuesForTrack("src")), textTrack("tr", loaded.getCuesForTrack("tr"))], {
        clauseGroups: loaded.serializeClauseGroups(),
      }),
    );
    // A whole-track replace with the same texts (as the timeline's reconcile does) joins nothing either.
    subtitles.replaceTrackCues({ trackId: "src", cues: subtitles.getCuesForTrack("src") });
    await vi.advanceTimersByTimeAsync(300);
    expect(calls).toEqual([]);

    subtitles.patchCue({ id: "c", patch: { content: "C" }, committed: true });
    await vi.advanceTimersByTimeAsync(200);
    expect(calls).toEqual([["C"]]);
    const [g1, g2] = subtitles.getClauseGroupsForMedia("m");
    expect(g1).toMatchObject({ sourceText: "a b", revision: 3 });
    expect(g2).toMatchObject({ sourceText: "C", revision: 2 });

    // Back and forth again: both joins are known by their texts.
    subtitles.patchCue({ id: "c", patch: { content: "c" }, committed: true });
    await vi.advanceTimersByTimeAsync(200);
    subtitles.patchCue({ id: "c", patch: { content: "C" }, committed: true });
    await vi.advanceTimersByTimeAsync(200);
    expect(calls).toEqual([["C"], ["c"]]);
    expect(subtitles.getClauseGroupsForMedia("m")[1]).toMatchObject({ sourceText: "C", revision: 4 });
  });

  it("writes no stale text when an edit lands during the joins", async () => {
    const held: (() => void)[] = [];
    let holding = true;
    const { subtitles, calls } = sync(
      (t) =>
        new Promise((resolve) => {
          if (!holding) resolve(t.join(" "));
          else held.push(() => resolve(t.join(" ")));
        }),
    );
    subtitles.patchCue({ id: "a", patch: { content: "first" }, committed: true });
    await vi.advanceTimersByTimeAsync(200);
    expect(calls[0]).toEqual(["first", "b"]);
    subtitles.patchCue({ id: "a", patch: { content: "second" }, committed: true });
    holding = false;
    held.forEach((release) => release());
    await settle();
    await vi.advanceTimersByTimeAsync(0);
    // The version moved: nothing written from the first joins.
    expect(subtitles.getClauseGroupsForMedia("m")[0].sourceText).toBe("a b");
    await vi.advanceTimersByTimeAsync(200);
    await settle();
    expect(subtitles.getClauseGroupsForMedia("m")[0]).toMatchObject({ sourceText: "second b", revision: 4 });
  });
});
