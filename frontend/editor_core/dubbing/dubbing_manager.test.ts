import { describe, expect, it } from "vitest";
import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import { editorWith, fakeTrackMap } from "../testing/editor_harness";
import { cue, mainTrack, project, textTrack } from "../testing/fixtures";
import type { ClauseGroupRecord } from "../model";
import { buildDesiredTakes } from "./take_derivation";
import { reconcileTakes } from "./take_matching";
import type { DubbingMediaData, DubTake } from "./types";

const take = (id: string, status: DubTake["status"], extra: Partial<DubTake> = {}): DubTake => ({
  id,
  clauseGroupIds: [id],
  origin: "auto",
  status,
  targetDurationMs: 1000,
  ...extra,
});

const record = (id: string, start: number, end: number, speakerId?: string): ClauseGroupRecord => ({
  id,
  mediaId: "m",
  envelope: { start, end },
  sentenceIndex: 0,
  revision: 0,
  ...(speakerId ? { speakerId } : {}),
});

function open(dubbing: Record<string, DubbingMediaData> = {}, groups: ClauseGroupRecord[] = []) {
  const mapping: SubtitleTrackMapping = {
    trackId: "src",
    jobId: "j",
    mediaId: "m",
    projectId: "p1",
    mediaFingerprint: "f",
    sourceLanguage: "en",
  };
  const tracks = [
    mainTrack(),
    textTrack(
      "src",
      groups.map((g) => cue(`c-${g.id}`, g.envelope.start, g.envelope.end - g.envelope.start, { clauseGroupId: g.id })),
    ),
  ];
  const h = editorWith(tracks, { trackMap: fakeTrackMap({ "p1:m": mapping }) });
  h.core.project.setActiveProject(project(tracks, { dubbingData: dubbing, clauseGroups: { m: groups } }));
  return h.core;
}

describe("DubbingManager", () => {
  it("reads a missing entry, or one without takes, as empty", () => {
    const core = open({ old: { speakerVoices: { S: { speakerId: "S", voiceId: "v" } } } as never });
    expect(core.dubbing.getMediaData("none")).toEqual({ speakerVoices: {}, takes: [] });
    expect(core.dubbing.getMediaData("old").takes).toEqual([]);
    expect(core.dubbing.getTakeOverrides("none")).toEqual([]);
    expect(core.dubbing.getTakeEffectiveVoiceId("old", "t", "S")).toBe("v");
    expect(core.dubbing.getTakeEffectiveVoiceId("old", "t", null)).toBeNull();
  });

  it("casts a voice and turns the speaker's ready takes stale in one undo step", () => {
    const core = open({
      m: { speakerVoices: {}, takes: [take("a", "ready"), take("b", "ready"), take("c", "failed")] },
    });
    const before = core.dubbing.getMediaData("m");
    core.dubbing.setSpeakerVoice({
      mediaId: "m",
      speakerId: "S",
      assignment: { speakerId: "S", voiceId: "v2", displayName: "Iris" },
      affectedTakeIds: ["a", "c"],
      pushHistory: true,
    });
    expect(core.dubbing.getMediaData("m").takes.map((t) => t.status)).toEqual(["stale", "ready", "failed"]);
    expect(core.dubbing.getSpeakerVoice("m", "S")?.voiceId).toBe("v2");
    core.command.undo();
    expect(core.dubbing.getMediaData("m")).toEqual(before);
  });

  it("folds silent patches of a drag into the one undo step that closes it", () => {
    const core = open({ m: { speakerVoices: {}, takes: [take("a", "ready", { speed: 1 })] } });
    const before = core.dubbing.getMediaData("m");
    for (const speed of [1.1, 1.2, 1.3])
      core.dubbing.patchTake({ mediaId: "m", takeId: "a", patch: { speed }, pushHistory: false });
    expect(core.command.canUndo()).toBe(false);
    core.dubbing.patchTake({ mediaId: "m", takeId: "a", patch: { speed: 1.3 }, pushHistory: true, before });
    core.command.undo();
    expect(core.dubbing.getTake("m", "a")?.speed).toBe(1);
    expect(core.command.canUndo()).toBe(false);
  });

  it("patches a missing take into being, drops keys patched to undefined, and sets takes without undo", () => {
    const core = open();
    core.dubbing.patchTake({
      mediaId: "m",
      takeId: "x",
      patch: { status: "failed", lastError: "boom" },
      pushHistory: false,
    });
    expect(core.dubbing.getTake("m", "x")).toEqual({
      ...take("x", "failed", { lastError: "boom" }),
      targetDurationMs: 0,
    });
    core.dubbing.patchTake({
      mediaId: "m",
      takeId: "x",
      patch: { status: "generating", lastError: undefined },
      pushHistory: false,
    });
    expect(core.dubbing.getTake("m", "x")).not.toHaveProperty("lastError");
    core.dubbing.setTakes({ mediaId: "m", takes: [take("y", "idle", { clauseGroupIds: ["y", "z"] })] });
    expect(core.dubbing.getTakeForGroup("m", "z")?.id).toBe("y");
    expect(core.command.canUndo()).toBe(false);
  });

  it("patches several stored takes in one change without undo, passing over ids not stored", () => {
    const core = open({ m: { speakerVoices: {}, takes: [take("a", "ready"), take("b", "ready"), take("c", "idle")] } });
    let changes = 0;
    core.project.subscribe(() => changes++);
    core.dubbing.patchTakes({
      mediaId: "m",
      patches: [
        { takeId: "a", patch: { status: "stale" } },
        { takeId: "c", patch: { targetDurationMs: 2500, lastError: undefined } },
        { takeId: "x", patch: { status: "stale" } },
      ],
    });
    expect(core.dubbing.getMediaData("m").takes).toEqual([
      take("a", "stale"),
      take("b", "ready"),
      take("c", "idle", { targetDurationMs: 2500 }),
    ]);
    expect(changes).toBe(1);
    expect(core.command.canUndo()).toBe(false);
  });

  it("records merges of two ids or more, splits, names and manual speakers once", () => {
    const core = open();
    core.dubbing.mergeTakes({ mediaId: "m", clauseGroupIds: ["a"], pushHistory: true });
    expect(core.command.canUndo()).toBe(false);
    core.dubbing.mergeTakes({ mediaId: "m", clauseGroupIds: ["a", "b"], pushHistory: true });
    core.dubbing.splitTake({ mediaId: "m", clauseGroupId: "b", pushHistory: true });
    core.dubbing.addSpeaker({ mediaId: "m", speakerId: "manual_1234abcd", pushHistory: true });
    core.dubbing.addSpeaker({ mediaId: "m", speakerId: "manual_1234abcd", pushHistory: true });
    core.dubbing.setSpeakerName({ mediaId: "m", speakerId: "S", name: "Ana", pushHistory: true });
    expect(core.dubbing.getMediaData("m")).toMatchObject({
      takeOverrides: [
        { kind: "merge", clauseGroupIds: ["a", "b"] },
        { kind: "split", clauseGroupId: "b" },
      ],
      manualSpeakers: ["manual_1234abcd"],
    });
    expect(core.dubbing.getSpeakerName("m", "S")).toBe("Ana");
    for (let i = 0; i < 3; i++) core.command.undo();
    expect(core.dubbing.getMediaData("m")).toEqual({
      speakerVoices: {},
      takes: [],
      takeOverrides: [{ kind: "merge", clauseGroupIds: ["a", "b"] }],
    });
    core.command.undo();
    expect(core.project.getActive().dubbingData).toEqual({});
  });

  it("reassigns a take's speakers, and one undo brings back speakers and takes", () => {
    const groups = [record("g1", 0, 0.5, "S1"), record("g2", 0.6, 0.9, "S1"), record("g3", 5, 6, "S2")];
    const core = open(
      { m: { speakerVoices: {}, takes: [take("g1", "ready", { clauseGroupIds: ["g1", "g2"] })] } },
      groups,
    );
    const before = core.dubbing.getMediaData("m");
    core.dubbing.reassignTakeSpeaker({ mediaId: "m", clauseGroupIds: ["g2", "gone"], speakerId: "S2" });
    core.dubbing.reassignTakeSpeaker({ mediaId: "m", clauseGroupIds: ["g3"], speakerId: null });
    const now = core.subtitle.getClauseGroupsForMedia("m");
    expect(now.map((g) => g.speakerId ?? null)).toEqual(["S1", "S2", null]);
    expect(now[2]).not.toHaveProperty("speakerId");
    expect(core.subtitle.getCue("c-g2")?.speakerId).toBeUndefined();
    // What the dubbing state does after the change: derive and store the takes silently.
    const derived = buildDesiredTakes({ groups: now });
    core.dubbing.setTakes({
      mediaId: "m",
      takes: reconcileTakes({
        desired: derived,
        persisted: before.takes,
        groupsById: new Map(now.map((g) => [g.id, g])),
      }),
    });
    expect(core.dubbing.getMediaData("m").takes.map((t) => t.clauseGroupIds)).toEqual([["g1"], ["g2"], ["g3"]]);
    core.command.undo();
    core.command.undo();
    expect(core.subtitle.getClauseGroupsForMedia("m").map((g) => g.speakerId)).toEqual(["S1", "S1", "S2"]);
    expect(core.dubbing.getMediaData("m")).toEqual(before);
  });

  it("follows clause-group ids renewed by a re-grouping: takes, merges and splits, and the take keeps its status", () => {
    const groups = [record("g1", 0, 0.5), record("g2", 0.6, 0.9), record("g3", 5, 6)];
    const core = open(
      {
        m: {
          speakerVoices: {},
          takes: [take("g1", "ready", { clauseGroupIds: ["g1", "g2"] }), take("g3", "stale")],
          takeOverrides: [
            { kind: "merge", clauseGroupIds: ["g2", "g3", "kept"] },
            { kind: "split", clauseGroupId: "g1" },
            { kind: "split", clauseGroupId: "g3" },
          ],
        },
      },
      groups,
    );
    const cues = core.subtitle.getCuesForTrack("src");
    // A 2 ms move of g2's cue gives g2 a new id.
    const moved = cues.map((c) => (c.id === "c-g2" ? { ...c, startTime: c.startTime + 0.002 } : c));
    core.timeline.replaceTextTrackElements({ trackId: "src", elements: moved, reconcileSourceTrackId: "src" });
    const renewed = core.subtitle.getCue("c-g2")?.clauseGroupId as string;
    expect(renewed).not.toBe("g2");
    const data = core.dubbing.getMediaData("m");
    expect(data.takes.map((t) => [t.id, t.clauseGroupIds, t.status])).toEqual([
      ["g1", ["g1", renewed], "ready"],
      ["g3", ["g3"], "stale"],
    ]);
    expect(data.takeOverrides).toEqual([
      { kind: "merge", clauseGroupIds: [renewed, "g3", "kept"] },
      { kind: "split", clauseGroupId: "g1" },
      { kind: "split", clauseGroupId: "g3" },
    ]);
    const now = core.subtitle.getClauseGroupsForMedia("m");
    const derived = reconcileTakes({
      desired: buildDesiredTakes({ groups: now, overrides: data.takeOverrides }),
      persisted: data.takes,
      groupsById: new Map(now.map((g) => [g.id, g])),
    });
    // The split frees g1; the merge then joins g2's take with g3's.
    expect(derived.map((t) => [t.clauseGroupIds, t.origin, t.status])).toEqual([
      [["g1"], "auto", "idle"],
      [[renewed, "g3"], "manual", "idle"],
    ]);
  });
});
