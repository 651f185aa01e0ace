import { describe, expect, it } from "vitest";
import { subtitleHarness } from "./testing/fake_backend";
import { subtitleOptionsHash } from "./subtitle_generation";

const input = { projectId: "p1", mediaId: "m1", filePath: "/v.mp4", sourceLanguage: "en", mediaFilename: "v.mp4" };

function generation(
  durationMs: number,
  collapse: { path: string; segments: number } | "fails" = { path: "/c.wav", segments: 2 },
) {
  const h = subtitleHarness();
  h.native.set("compute_media_fingerprint", () => ({ fingerprint: "fp" }));
  h.native.set("preprocess_subtitle_audio", () => ({
    audioFilePath: "/canonical.wav",
    audioDurationMs: durationMs,
    audioSha256: "canon-sha",
    audioSizeBytes: 10,
  }));
  h.native.set("vad_collapse_audio", () => {
    if (collapse === "fails") throw "no vad";
    return {
      audioFilePath: collapse.path,
      sha256: "collapsed-sha",
      sizeBytes: 5,
      originalDurationMs: durationMs,
      collapsedDurationMs: 20_000,
      segments: Array.from({ length: collapse.segments }, (_, i) => ({
        origStartMs: i * 1000,
        collapsedStartMs: i * 500,
        durationMs: 400,
      })),
    };
  });
  h.backend.on("POST /subtitles/jobs", () => ({
    jobId: "job/1",
    jobIdentityHash: "ih",
    state: "queued",
    existing: false,
  }));
  return h;
}

describe("subtitle generation", () => {
  it("hashes the options as the compact JSON of the source language", async () => {
    expect(await subtitleOptionsHash("en")).toBe("73679864d1eadeeb76ffcb72d18bcd155bd72c2ec6833a9556aea05c15a2c5e3");
  });

  it.each([
    [29_999, { path: "/c.wav", segments: 2 }, "/canonical.wav", false],
    [30_000, { path: "/c.wav", segments: 2 }, "/c.wav", true],
    [60_000, { path: "", segments: 2 }, "/canonical.wav", false],
    [60_000, { path: "/c.wav", segments: 0 }, "/canonical.wav", false],
    [60_000, "fails" as const, "/canonical.wav", false],
  ])("%i ms with collapse %j uploads %s", async (ms, collapse, uploaded, collapsed) => {
    const h = generation(ms, collapse);
    const phases: string[] = [];
    await h.service.startSubtitleGeneration(input, (p) => phases.push(p.phase));
    expect(h.commands.calls.some((c) => c.command === "vad_collapse_audio")).toBe(ms >= 30_000);
    const [{ path, manifest, filePath }] = h.backend.uploads;
    expect(path).toBe("/subtitles/jobs/job%2F1/upload");
    expect(filePath).toBe(uploaded);
    expect(Object.keys(manifest)).toEqual([
      "jobId",
      "jobIdentityHash",
      "mediaFingerprint",
      "sourceLanguage",
      "subtitleOptionsHash",
      "audioKey",
      "audioSha256",
      "audioMimeType",
      "audioDurationMs",
      "processedAudioDurationMs",
      "createdAt",
      ...(collapsed ? ["speechSegments"] : []),
      "mediaFilename",
    ]);
    expect(manifest).toMatchObject({
      audioKey: "job/1/input_audio.wav",
      audioSha256: collapsed ? "collapsed-sha" : "canon-sha",
      audioDurationMs: ms,
      processedAudioDurationMs: collapsed ? 20_000 : ms,
    });
    expect(phases).toEqual([
      "fingerprinting",
      "preprocessing",
      ...(ms >= 30_000 ? ["chunking"] : []),
      "creating",
      "uploading",
      "submitted",
      "polling",
    ]);
    expect(h.jobs.getState().activeJobs.map((j) => j.jobId)).toEqual(["job/1"]);
    expect(h.service.poller.isTracking("job/1")).toBe(true);
    h.service.stopAll();
  });

  it("refuses audio over 240 minutes, naming 240 twice", async () => {
    await expect(generation(14_400_001).service.startSubtitleGeneration(input)).rejects.toThrow(
      "Audio is too long for subtitle generation: 240 min. The maximum supported length is 240 min.",
    );
    const h = generation(14_400_000);
    await expect(h.service.startSubtitleGeneration(input)).resolves.toMatchObject({ jobId: "job/1" });
    h.service.stopAll();
  });

  it("uploads again for an existing running job and nothing for a finished one", async () => {
    for (const [state, uploads, tracked] of [
      ["transcribing", 1, true],
      ["failed_terminal", 0, false],
      ["completed", 0, true],
    ] as const) {
      const h = generation(10_000);
      h.backend.on("POST /subtitles/jobs", () => ({ jobId: "j", jobIdentityHash: "ih", state, existing: true }));
      await h.service.startSubtitleGeneration(input);
      expect(h.backend.uploads, state).toHaveLength(uploads);
      expect(h.service.poller.isTracking("j"), state).toBe(tracked);
      h.service.stopAll();
    }
  });
});
