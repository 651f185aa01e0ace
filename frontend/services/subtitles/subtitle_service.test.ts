import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainTrack, project } from "../../editor_core/testing/fixtures";
import type { TextElement } from "../../editor_core/model";
import { subtitleHarness, tokensOf, type Harness } from "./testing/fake_backend";

const WORDS = "Hello there. How are you. Fine thanks.";

function completedJob(h: Harness, jobId = "j1", words = WORDS) {
  let downloads = 0;
  h.backend.on(`GET /subtitles/jobs/${jobId}/result/download`, () => {
    downloads++;
    return { wordTimingRef: "ref", mediaFingerprint: "fp", detectedLanguage: null };
  });
  h.backend.on(`GET /subtitles/jobs/${jobId}/words`, () => ({
    version: 1,
    jobId,
    provider: "x",
    sourceLanguage: "en",
    createdAt: "",
    tokens: tokensOf(words),
  }));
  h.backend.on("GET /usage", () => ({ usage: { availableCredits: 1, totalCredits: 2 } }));
  return { downloads: () => downloads };
}

const texts = (elements: unknown[]) => (elements as TextElement[]).map((e) => e.content);

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("applying a transcription", () => {
  it("puts the cues on a new Subtitles track of the open project, undoably, and records the mapping", async () => {
    const h = subtitleHarness();
    completedJob(h);
    const core = h.openEditor(project([mainTrack()], { metadata: { ...project([]).metadata, id: "p1" } }));
    await h.service.applySubtitleResult("j1", "p1", "m1");
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => t.name)).toEqual(["Subtitles", "Main Track"]);
    expect(texts(tracks[0].elements)).toEqual(["Hello there.", "How are you.", "Fine thanks."]);
    expect(tracks[0].elements.map((e) => e.name)).toEqual(["Subtitle 1", "Subtitle 2", "Subtitle 3"]);
    expect((tracks[0].elements[0] as TextElement).transform?.position.y).toBe(378);
    expect(core.subtitle.getClauseGroupsForMedia("m1")).toHaveLength(3);
    expect(h.jobs.getState().getTrackMapping("p1", "m1")).toMatchObject({
      trackId: tracks[0].id,
      jobId: "j1",
      mediaFingerprint: "fp",
      sourceLanguage: "en",
    });
    expect(h.stored.get("p1")?.tracks).toHaveLength(2);
    core.command.undo();
    expect(core.timeline.getTracks().map((t) => t.name)).toEqual(["Main Track"]);
    expect(core.subtitle.getClauseGroupsForMedia("m1")).toEqual([]);
    core.command.redo();
    expect(core.timeline.getTracks()[0].id).toBe(tracks[0].id);
    core.dispose();
  });

  it("rewrites the stored record of a closed project, after the jobs store has its mappings", async () => {
    const h = subtitleHarness();
    completedJob(h);
    let hydrate = () => {};
    h.jobs.setState({});
    (h.jobs as { hydrated?: Promise<void> }).hydrated = new Promise<void>((r) => (hydrate = r));
    h.stored.set("p1", project([mainTrack()], { metadata: { ...project([]).metadata, id: "p1" } }));
    h.storedMedia.set("p1:m1", { id: "m1", name: "v.mp4" });
    const applying = h.service.applySubtitleResult("j1", "p1", "m1");
    await new Promise((r) => setTimeout(r, 10));
    expect(h.stored.get("p1")!.tracks).toHaveLength(1);
    hydrate();
    await applying;
    const record = h.stored.get("p1")!;
    expect(record.tracks.map((t) => t.name)).toEqual(["Subtitles", "Main Track"]);
    expect(Object.keys(record.clauseGroups)).toEqual(["m1"]);
    expect(h.storedMedia.get("p1:m1")).toMatchObject({
      subtitleStatus: "ready",
      subtitleJobId: "j1",
      subtitleTrackId: record.tracks[0].id,
    });
  });

  it("works once when applied twice at the same time, and not at all without a word-timing reference", async () => {
    const h = subtitleHarness();
    const { downloads } = completedJob(h);
    h.openEditor(project([mainTrack()], { metadata: { ...project([]).metadata, id: "p1" } }));
    await Promise.all([
      h.service.applySubtitleResult("j1", "p1", "m1"),
      h.service.applySubtitleResult("j1", "p1", "m1"),
    ]);
    expect(downloads()).toBe(1);
    expect(h.editor!.timeline.getTracks()).toHaveLength(2);

    h.backend.on("GET /subtitles/jobs/j2/result/download", () => ({ wordTimingRef: null }));
    await h.service.applySubtitleResult("j2", "p1", "m2");
    expect(h.jobs.getState().getTrackMapping("p1", "m2")).toBeUndefined();
  });

  it("applies an existing completed job that was created again, uploading nothing", async () => {
    vi.useFakeTimers();
    try {
      const h = subtitleHarness();
      completedJob(h);
      h.native.set("compute_media_fingerprint", () => ({ fingerprint: "fp" }));
      h.native.set("preprocess_subtitle_audio", () => ({
        audioFilePath: "/a.wav",
        audioDurationMs: 5000,
        audioSha256: "s",
        audioSizeBytes: 1,
      }));
      h.backend.on("POST /subtitles/jobs", () => ({
        jobId: "j1",
        jobIdentityHash: "ih",
        state: "completed",
        existing: true,
      }));
      h.backend.on("GET /subtitles/jobs/j1", () => ({
        state: "completed",
        retryCount: 0,
        maxRetryCount: 3,
        errorCode: null,
        completedAt: "t",
      }));
      h.backend.on("GET /subtitles/jobs/j1/result", () => ({}));
      h.stored.set("p1", project([mainTrack()], { metadata: { ...project([]).metadata, id: "p1" } }));
      const applied: string[] = [];
      h.service.setOnJobApplied((p) => void applied.push(p));
      await h.service.startSubtitleGeneration({
        projectId: "p1",
        mediaId: "m1",
        filePath: "/v",
        sourceLanguage: "en",
        mediaFilename: "v",
      });
      await vi.advanceTimersByTimeAsync(2000);
      expect(h.backend.uploads).toHaveLength(0);
      expect(h.stored.get("p1")!.tracks.map((t) => t.name)).toEqual(["Subtitles", "Main Track"]);
      expect(applied).toEqual(["p1"]);
      expect(h.jobs.getState().activeJobs).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("resuming jobs", () => {
  const active = (jobId: string, startedAt = new Date().toISOString()) => ({
    jobId,
    jobIdentityHash: "ih",
    mediaFingerprint: "fp",
    subtitleOptionsHash: "oh",
    projectId: "p1",
    mediaId: jobId,
    startedAt,
  });
  const status = (state: string) => () => ({
    state,
    retryCount: 0,
    maxRetryCount: 3,
    errorCode: null,
    completedAt: null,
  });

  it("tracks running jobs, drops applied and failed ones, applies finished ones and keeps failed applies a day", async () => {
    const h = subtitleHarness();
    h.stored.set("p1", project([mainTrack()], { metadata: { ...project([]).metadata, id: "p1" } }));
    const old = new Date(Date.now() - 25 * 3_600_000).toISOString();
    for (const job of [
      active("running"),
      active("mapped"),
      active("gone"),
      active("fresh"),
      active("broken"),
      active("stale", old),
    ])
      h.jobs.getState().addToList("activeJobs", job);
    h.backend.on("GET /subtitles/jobs/running", status("transcribing"));
    h.backend.on("GET /subtitles/jobs/gone", status("failed_terminal"));
    for (const id of ["mapped", "fresh", "broken", "stale"]) {
      h.backend.on(`GET /subtitles/jobs/${id}`, status("completed"));
      h.backend.on(`GET /subtitles/jobs/${id}/result`, () => ({}));
    }
    h.jobs.getState().setTrackMapping("p1", "mapped", {
      trackId: "t",
      jobId: "mapped",
      mediaId: "mapped",
      projectId: "p1",
      mediaFingerprint: "",
      sourceLanguage: "en",
    });
    completedJob(h, "fresh");
    for (const id of ["broken", "stale"])
      h.backend.on(`GET /subtitles/jobs/${id}/result/download`, () => {
        throw "gone";
      });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await h.service.resumeActiveJobs();
    const s = h.jobs.getState();
    expect(h.backend.requests.filter((r) => r.path === "/subtitles/jobs/mapped/result/download")).toEqual([]);
    expect(s.activeJobs.map((j) => j.jobId)).toEqual(["running", "broken"]);
    expect(h.service.poller.isTracking("running")).toBe(true);
    expect(s.getTrackMapping("p1", "fresh")).toBeDefined();
    expect(s.trackedJobs.broken).toMatchObject({ state: "completed", applyFailed: true });
    expect(s.trackedJobs.stale).toMatchObject({
      state: "failed_terminal",
      errorCode: "INTERNAL_ERROR",
      applyFailed: true,
    });
    h.service.stopAll();
  });
});
