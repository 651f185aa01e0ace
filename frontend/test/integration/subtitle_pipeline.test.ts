// The subtitle pipeline on the real commands (tessaline-invoke) against the
// loopback double: a 35 s spoken clip is fingerprinted, prepared, collapsed,
// its job created and uploaded (the double checks the manifest's keys, order
// and SHA-256), its completion arrives over realtime and lands on the closed
// project's record, then its pending translation; opened in the editor core it
// is re-segmented to 2 lines. Translation's overlap is measured by the double.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { CommandInvoker } from "../../platform/commands";
import type { AccountClient } from "../../services/account/account_client";
import { createCommandInvoker } from "../../services/native_commands";
import { createPreferences } from "../../services/storage/preferences";
import { DesktopStorageService } from "../../services/storage/storage_service";
import { createSubtitleStores, type SubtitleStores } from "../../services/subtitle_stores";
import { createBackendJobService, createSubtitleService, type SubtitleService } from "../../services/subtitles";
import { EditorCore } from "../../editor_core/editor_core";
import { fakeMedia } from "../../editor_core/testing/editor_harness";
import type { Project, TextElement } from "../../editor_core/model";
import { startAccountDouble, type AccountDouble } from "../double/server";
import { doubleClient } from "./account_fixture";
import { openInvokeSession, pooledInvoker, type InvokeSession } from "./invoke_platform";

let double: AccountDouble;
let account: AccountClient;
let sessions: InvokeSession[];
let commands: CommandInvoker;
let stores: SubtitleStores;
let storage: DesktopStorageService;
let service: SubtitleService;
let editor: EditorCore | null = null;
let clip: string;

const projectRecord = (id: string): Project => {
  const now = new Date();
  return {
    metadata: { id, name: "Talk", duration: 35, createdAt: now, updatedAt: now, folderId: null },
    tracks: [
      {
        id: "main",
        name: "Main Track",
        type: "video",
        isMain: true,
        muted: false,
        elements: [
          { id: "v", name: "talk", type: "video", mediaId: "m1", startTime: 0, duration: 35, trimStart: 0, trimEnd: 0 },
        ],
      },
    ],
    bookmarks: [],
    settings: {
      fps: 25,
      canvasSize: { width: 1280, height: 720 },
      originalCanvasSize: null,
      background: { type: "color", color: "#000000" },
      sourceLanguage: "en",
      translationLanguage: "es",
    },
    version: 9,
    clauseGroups: {},
    dubbingData: {},
  } as Project;
};

beforeAll(async () => {
  double = await startAccountDouble();
  double.addUser("ann@example.test", "right");
  account = doubleClient(double);
  await account.signInWithPassword("ann@example.test", "right");
  sessions = await Promise.all(Array.from({ length: 14 }, () => openInvokeSession()));
  for (const s of sessions) await s.platform.invoke("set_current_user", { userId: "ann" });
  // Stored records, preferences and media files live in the first session's home.
  const home = sessions[0].home;
  commands = pooledInvoker(sessions);
  const first = createCommandInvoker(sessions[0].platform);
  await first("ensure_filesystem_layout", {});

  // 35 s: speech from espeak-ng at 2 s, then a long silence.
  const speech = join(home, "speech.wav");
  execFileSync("espeak-ng", [
    "-w",
    speech,
    "Good morning everyone. Today we talk about subtitles. They help people follow the story. Thank you for listening.",
  ]);
  clip = join(home, "talk.mp4");
  execFileSync("ffmpeg", [
    "-v",
    "error",
    "-y",
    "-f",
    "lavfi",
    "-i",
    "color=c=gray:s=320x240:r=25:d=35",
    "-i",
    speech,
    "-filter_complex",
    "[1:a]adelay=2000|2000,apad=whole_dur=35[a]",
    "-map",
    "0:v",
    "-map",
    "[a]",
    "-c:v",
    "libx264",
    "-preset",
    "ultrafast",
    "-c:a",
    "aac",
    "-t",
    "35",
    clip,
  ]);

  storage = new DesktopStorageService(first, (p) => p);
  stores = createSubtitleStores(
    createPreferences(first),
    async (projectId) => (await storage.loadProject(projectId)) !== null,
  );
  await stores.jobs.setUser("ann");
  stores.segmentation.getState().setMaxLines(1);
  service = createSubtitleService({
    commands: ((command: string, args: Record<string, unknown>) =>
      command.startsWith("backend_") || command === "post_backend_form_data"
        ? commands(command as never, args as never)
        : first(command as never, args as never)) as CommandInvoker,
    backend: createBackendJobService(commands, () => double.backendUrl, account),
    stores,
    storage,
    account,
    editor: () => editor,
    sleep: (ms) => new Promise((r) => setTimeout(r, ms / 50)),
  });
}, 120_000);

afterAll(async () => {
  service?.stopAll();
  editor?.dispose();
  await account.client.removeAllChannels();
  account.client.realtime.disconnect();
  await Promise.all(sessions.map((s) => s.close()));
  await double.close();
});

const statusPolls = (jobId: string) =>
  double.log.filter((e) => e.method === "GET" && e.path === `/api/subtitles/jobs/${encodeURIComponent(jobId)}`).length;

describe("subtitle pipeline on the real commands and the double", () => {
  it("transcribes a closed project, translates it, and re-segments it open", async () => {
    await storage.saveProject(projectRecord("p1"));
    stores.jobs.getState().setEntry("pendingTranslations", "p1", "es");
    const phases: string[] = [];
    const job = await service.startSubtitleGeneration(
      { projectId: "p1", mediaId: "m1", filePath: clip, sourceLanguage: "en", mediaFilename: "talk.mp4" },
      (p) => phases.push(p.phase),
    );
    expect(phases).toContain("chunking");
    const uploaded = double.backend.subtitleJobs.get(job.jobId)!;
    expect(uploaded.uploads).toBe(1);

    // Realtime up: the safety interval runs; an UPDATE polls at once.
    await expect
      .poll(() => stores.jobs.getState().trackedJobs[job.jobId]?.realtimeConnected, { timeout: 10_000 })
      .toBe(true);
    const before = statusPolls(job.jobId);
    const pushedAt = Date.now();
    double.backend.advance(job.jobId);
    await expect.poll(() => statusPolls(job.jobId), { timeout: 2500, interval: 20 }).toBeGreaterThan(before);
    expect(Date.now() - pushedAt).toBeLessThan(1500);

    while (double.backend.advance(job.jobId));
    await expect.poll(() => stores.jobs.getState().activeJobs.length, { timeout: 15_000 }).toBe(0);
    await expect.poll(() => stores.jobs.getState().pendingTranslations.p1, { timeout: 15_000 }).toBeUndefined();

    const stored = (await storage.loadProject("p1")) as unknown as Project;
    expect(stored.tracks.map((t) => t.name)).toEqual(["Subtitles", "Translation", "Main Track"]);
    const source = stored.tracks[0].elements as TextElement[];
    const translation = stored.tracks[1].elements as TextElement[];
    expect(source.length).toBeGreaterThan(1);
    // Every group is translated; the double marks each group's text.
    const groupsOf = (cues: TextElement[]) => [...new Set(cues.map((c) => c.clauseGroupId))];
    expect(groupsOf(translation)).toEqual(groupsOf(source));
    expect(translation.filter((c) => c.content.startsWith("[es] "))).toHaveLength(groupsOf(source).length);
    expect(stored.clauseGroups.m1.map((r) => r.id)).toEqual(groupsOf(source));
    expect(stores.jobs.getState().getTrackMapping("p1", "m1")).toMatchObject({
      trackId: stored.tracks[0].id,
      translationLanguage: "es",
    });

    // Opened, and re-segmented to 2 lines: groups whose span stayed keep their ids.
    editor = new EditorCore({
      port: { invoke: commands, listen: async () => () => {} },
      storage: { saveProject: (p) => storage.saveProject(p as never) },
      media: fakeMedia(),
      trackMap: {
        getTrackMap: () => stores.jobs.getState().subtitleTrackMap,
        setTrackMapping: (k, m) => stores.jobs.getState().setEntry("subtitleTrackMap", k, m),
      },
      toast: () => {},
      createAudioContext: () => ({}) as AudioContext,
    });
    editor.project.setActiveProject(stored);
    const envelopes = new Map(stored.clauseGroups.m1.map((r) => [r.id, r.envelope]));
    stores.segmentation.getState().setMaxLines(2);
    expect(await service.reSegmentProject("p1")).toBe(1);
    const after = editor.subtitle.getClauseGroupsForMedia("m1");
    const kept = after.filter((r) => envelopes.has(r.id));
    for (const r of kept) {
      expect(Math.round(r.envelope.start * 1000)).toBe(Math.round(envelopes.get(r.id)!.start * 1000));
      expect(Math.round(r.envelope.end * 1000)).toBe(Math.round(envelopes.get(r.id)!.end * 1000));
    }
    expect(kept.length).toBeGreaterThan(0);
    const lines = editor.subtitle.getCuesForTrack(stored.tracks[0].id).map((c) => c.content.split("\n").length);
    expect(Math.max(...lines)).toBeLessThanOrEqual(2);
  }, 120_000);

  it("keeps at most 10 batches and 3 single retries in flight at the double", async () => {
    const cues: TextElement[] = Array.from({ length: 150 }, (_, i) => ({
      id: `c${i}`,
      name: `Subtitle ${i + 1}`,
      type: "text",
      content: `Sentence number ${i}.`,
      startTime: i,
      duration: 1,
      trimStart: 0,
      trimEnd: 0,
      clauseGroupId: `g${i}`,
      clauseGroupIndex: i,
      sentenceIndex: i,
      transform: { scale: 1, position: { x: 0, y: 252 }, rotate: 0 },
    }));
    const record = projectRecord("p2");
    record.tracks.unshift({ id: "src", name: "Subtitles", type: "text", hidden: false, elements: cues });
    await storage.saveProject(record);
    stores.jobs.getState().setTrackMapping("p2", "m1", {
      trackId: "src",
      jobId: "none",
      mediaId: "m1",
      projectId: "p2",
      mediaFingerprint: "",
      sourceLanguage: "en",
    });
    double.backend.latencyMs = 150;
    for (const i of [3, 17, 42, 77, 101, 120, 149]) double.backend.failedGroups.add(i);
    stores.jobs.getState().setEntry("pendingTranslations", "p2", "fr");
    await service.runPendingTranslation("p2");
    double.backend.latencyMs = 0;
    double.backend.failedGroups.clear();
    // Never above the limits; overlapping at all (how far depends on the machine's load).
    const seen = double.backend.translateInFlight;
    expect(seen.maxBatches).toBeLessThanOrEqual(10);
    expect(seen.maxBatches).toBeGreaterThan(1);
    expect(seen.maxSingles).toBeLessThanOrEqual(3);
    expect(stores.jobs.getState().failedTranslations.p2).toMatchObject({
      targetLanguage: "fr",
      totalGroups: 150,
      failedGroupIndices: [3, 17, 42, 77, 101, 120, 149],
      kind: "partial",
    });
    const stored = (await storage.loadProject("p2"))!;
    expect(stored.tracks[1].elements).toHaveLength(143);
  }, 60_000);
});
