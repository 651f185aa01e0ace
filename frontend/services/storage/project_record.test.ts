import { describe, expect, it } from "vitest";
import records from "../../test/fixtures/project_records.json";
import { fakePlatform } from "../../test/fake_platform";
import { createServices } from "../services";
import { migrateProjectRecord } from "./migrations";
import { createProject, deserializeProject, serializeProject, summarizeRecord } from "./project_record";

type Obj = Record<string, unknown>;
const frozen = records as Record<string, Obj>;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("migration chain", () => {
  it.each([
    "none",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "non-object-track",
    "8-segment-without-group",
    "9-no-main-no-folder",
    "9-orphan-groups",
  ])("brings the %s record to version 9 without touching the stored object", (name) => {
    const before = JSON.stringify(frozen[name]);
    const project = deserializeProject(frozen[name], () => "m1");
    expect(project.version).toBe(9);
    expect(JSON.stringify(frozen[name])).toBe(before);
    expect(project.dubbingData).toBeTypeOf("object");
    expect(project.tracks[0]).toMatchObject({ type: "video", isMain: true });
  });

  it("3→4 groups cues by id, then index, then alone; unmapped tracks go under orphan:", () => {
    const record = migrateProjectRecord(frozen["3"], (trackId) => (trackId === "track-subs" ? "m1" : undefined));
    const groups = record.clauseGroups as Record<string, Obj[]>;
    expect(Object.keys(groups)).toEqual(["m1", "orphan:track-orphan"]);
    const [byIndex, kept, solo] = groups.m1;
    expect(byIndex).toMatchObject({ mediaId: "m1", envelope: { start: 0, end: 3.5 }, sentenceIndex: 0, revision: 0 });
    expect(byIndex.id).toMatch(UUID);
    expect(kept).toMatchObject({ id: "g-keep", envelope: { start: 4, end: 6 } });
    expect(solo.id).toMatch(UUID);
    const cues = ((record.tracks as Obj[])[1].elements as Obj[]).map((e) => e.clauseGroupId);
    expect(cues).toEqual([byIndex.id, byIndex.id, "g-keep", solo.id]);
  });

  it("4→5 takes the media id of the list, 5→6 zeroes revisions", () => {
    const [group] = (migrateProjectRecord(frozen["4"]).clauseGroups as Record<string, Obj[]>).m1;
    expect(group).toMatchObject({ mediaId: "m1", revision: 0 });
  });

  it("8→9 rebuilds dubbing entries as takes; a segment without a group keeps its key as id", () => {
    expect(migrateProjectRecord(frozen["8"]).dubbingData).toEqual({
      m1: {
        speakerVoices: { s1: "voice-a" },
        speakerNames: { s1: "Ann" },
        takeOverrides: [],
        takes: [
          { id: "g1", clauseGroupIds: ["g1"], origin: "auto", status: "ready" },
          { id: "b", clauseGroupIds: [], origin: "manual", status: "pending" },
        ],
      },
    });
    const entry = (migrateProjectRecord(frozen["8-segment-without-group"]).dubbingData as Obj).m1 as Obj;
    expect(entry.takes).toEqual([{ id: "seg-key", clauseGroupIds: [], origin: "auto", status: "ready" }]);
    expect("speakerNames" in entry).toBe(false);
  });

  it.each([
    ["a version-3 record", "3", ["m1", "orphan:track-orphan"]],
    ["a version-9 record saved with its groups under orphan:", "9-orphan-groups", ["orphan:track-other", "m1"]],
  ])("files %s under the media the mapping names, on the library's load path", async (_label, name, keys) => {
    const platform = fakePlatform((command) => (command === "load_project_record" ? frozen[name] : null));
    const services = createServices(platform);
    const jobs = services.subtitleStores.jobs;
    await jobs.setUser("ann");
    jobs.getState().setTrackMapping("p", "m1", {
      trackId: "track-subs",
      jobId: "j",
      mediaId: "m1",
      projectId: "p",
      mediaFingerprint: "f",
      sourceLanguage: "en",
    });
    const project = (await services.storage.loadProject("p"))!;
    expect(Object.keys(project.clauseGroups)).toEqual(keys);
    expect(project.clauseGroups.m1.every((g) => g.mediaId === "m1")).toBe(true);
    if (name === "9-orphan-groups") expect(project.clauseGroups.m1.map((g) => g.id)).toEqual(["g1", "g2"]);
  });

  it("leaves a record of a later version alone", () => {
    expect(migrateProjectRecord({ version: 12, tracks: 3 })).toEqual({ version: 12, tracks: 3 });
  });
});

describe("load clean-up and save", () => {
  it("drops odd tracks, misplaced elements and hidden keys; adds a main track; defaults folderId", () => {
    const project = deserializeProject(frozen["non-object-track"]);
    expect(project.tracks.map((t) => t.id)).toEqual(["track-main", "track-subs"]);
    expect(project.tracks[0].elements.map((e) => e.id)).toEqual(["v1"]);
    expect("hidden" in project.tracks[0]).toBe(false);
    expect("hidden" in project.tracks[0].elements[0]).toBe(false);

    const bare = deserializeProject(frozen["9-no-main-no-folder"]);
    expect(bare.tracks[0]).toMatchObject({ name: "Main Track", type: "video", isMain: true, elements: [] });
    expect(bare.metadata.folderId).toBeNull();
    expect(bare.metadata.duration).toBe(8);
    expect(bare.bookmarks).toEqual([]);
    expect(serializeProject(bare).metadata.folderId).toBeNull();
  });

  it("never writes an audio element's buffer, and dates as ISO text", () => {
    const project = createProject({ name: "P" }, new Date("2024-05-01T12:00:00Z"));
    project.tracks.push({
      id: "a",
      name: "Audio track",
      type: "audio",
      muted: false,
      elements: [
        { id: "e", name: "x", type: "audio", startTime: 1, duration: 2, trimStart: 0, trimEnd: 0, buffer: {} },
      ],
    });
    const text = JSON.stringify(serializeProject(project));
    expect(text).not.toContain("buffer");
    const back = JSON.parse(text);
    expect(back.metadata.createdAt).toBe("2024-05-01T12:00:00.000Z");
    expect(Object.keys(back)).toEqual([
      "metadata",
      "tracks",
      "bookmarks",
      "settings",
      "version",
      "clauseGroups",
      "dubbingData",
    ]);
  });

  it("summaries do not migrate", () => {
    const summary = summarizeRecord(frozen["3"]);
    expect(summary).toMatchObject({ id: "6f1c1a52-1111-4a1b-9c1d-000000000001", folderId: null, duration: 12.5 });
    expect(summary.updatedAt.toISOString()).toBe("2024-05-02T08:30:00.000Z");
  });
});
