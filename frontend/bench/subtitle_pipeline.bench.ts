// Subtitle pipeline figures, each printed beside its anchor from the same run:
//   applying a 15,000-token transcript to the open project (segmentation by the
//   real command) vs that segmentation command alone;
//   translating 1,000 groups against the double at 200 ms latency (wall time,
//   requests in flight) vs the floor of 100 batches, 10 at a time;
//   status requests per job over 10 simulated minutes, realtime up and down,
//   vs 600 s at the 3 s safety interval.
import { performance } from "node:perf_hooks";
import { afterAll, beforeAll, it, vi } from "vitest";
import { mainTrack, project, textTrack } from "../editor_core/testing/fixtures";
import type { TextElement } from "../editor_core/model";
import { subtitleHarness } from "../services/subtitles/testing/fake_backend";
import { createBackendJobService } from "../services/subtitles";
import { startAccountDouble, type AccountDouble } from "../test/double/server";
import { doubleClient } from "../test/integration/account_fixture";
import { openInvokeSession, pooledInvoker, type InvokeSession } from "../test/integration/invoke_platform";

let sessions: InvokeSession[] = [];
let double: AccountDouble;

beforeAll(async () => {
  sessions = await Promise.all(Array.from({ length: 11 }, () => openInvokeSession()));
  double = await startAccountDouble();
}, 60_000);

afterAll(async () => {
  await Promise.all(sessions.map((s) => s.close()));
  await double?.close();
});

const WORDS = ["the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "today."];

it("applies a 15,000-token transcript", async () => {
  const tokens = Array.from({ length: 15_000 }, (_, i) => ({
    token: WORDS[i % WORDS.length],
    type: "word" as const,
    start: i * 0.3,
    end: i * 0.3 + 0.25,
    confidence: 1,
    rawType: "word",
  }));
  const real = sessions[0].platform;
  const config = { sourceLanguage: "en", maxLines: 1, maxCharsPerLine: 42 };
  // Once unmeasured, so that neither figure pays the first call's start-up.
  await real.invoke("build_subtitle_blocks_from_timed_tokens", { tokens, config });
  const anchorStart = performance.now();
  const blocks = await real.invoke<unknown[]>("build_subtitle_blocks_from_timed_tokens", { tokens, config });
  const anchorMs = performance.now() - anchorStart;

  const h = subtitleHarness();
  h.native.set("build_subtitle_blocks_from_timed_tokens", (args) =>
    real.invoke("build_subtitle_blocks_from_timed_tokens", args),
  );
  h.backend.on("GET /subtitles/jobs/j/result/download", () => ({ wordTimingRef: "r", mediaFingerprint: "fp" }));
  h.backend.on("GET /subtitles/jobs/j/words", () => ({
    version: 1,
    jobId: "j",
    provider: "x",
    sourceLanguage: "en",
    createdAt: "",
    tokens,
  }));
  h.backend.on("GET /usage", () => ({ usage: { availableCredits: 0, totalCredits: 0 } }));
  const core = h.openEditor(project([mainTrack()]));
  const start = performance.now();
  await h.service.applySubtitleResult("j", "p1", "m1");
  const applyMs = performance.now() - start;
  const cues = core.timeline.getTracks()[0].elements.length;
  core.dispose();
  console.log(
    `apply 15,000 tokens: ${applyMs.toFixed(0)} ms until ${cues} cues are on the track ` +
      `(anchor: the segmentation command alone ${anchorMs.toFixed(0)} ms for ${blocks.length} blocks)`,
  );
}, 120_000);

it("translates 1,000 groups against the double at 200 ms latency", async () => {
  double.addUser("bench@example.test", "pw");
  const account = doubleClient(double);
  await account.signInWithPassword("bench@example.test", "pw");
  const h = subtitleHarness({ sleep: true });
  const backend = createBackendJobService(pooledInvoker(sessions), () => double.backendUrl, account);
  const texts = pooledInvoker(sessions);
  for (const name of ["join_cue_texts", "segment_translation_text", "align_text_to_count"])
    h.native.set(name, (args) => texts(name as never, args as never));
  (h.service.ctx.deps as { backend: unknown }).backend = backend;
  const cues: TextElement[] = Array.from({ length: 1000 }, (_, i) => ({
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
  }));
  h.openEditor(project([textTrack("src", cues), mainTrack()]));
  h.jobs.getState().setTrackMapping("p1", "m1", {
    trackId: "src",
    jobId: "j",
    mediaId: "m1",
    projectId: "p1",
    mediaFingerprint: "",
    sourceLanguage: "en",
  });
  double.backend.latencyMs = 200;
  const silent = vi.spyOn(console, "info").mockImplementation(() => {});
  const start = performance.now();
  await h.service.translateSubtitles("p1", "es");
  const wallMs = performance.now() - start;
  silent.mockRestore();
  h.editor?.dispose();
  await account.client.removeAllChannels();
  account.client.realtime.disconnect();
  const seen = double.backend.translateInFlight;
  console.log(
    `translate 1,000 groups at 200 ms latency: ${(wallMs / 1000).toFixed(2)} s wall, ` +
      `peak ${seen.maxBatches} batches in flight (anchor: 100 batches, 10 at a time, 200 ms each = 2.00 s)`,
  );
}, 120_000);

it("counts status requests per job over 10 simulated minutes", async () => {
  const count = async (realtime: "up" | "down") => {
    vi.useFakeTimers();
    try {
      const h = subtitleHarness();
      let requests = 0;
      h.backend.on("GET /subtitles/jobs/j", () => {
        requests++;
        return { state: "transcribing", retryCount: 0, maxRetryCount: 3, errorCode: null, completedAt: null };
      });
      h.service.poller.startTracking({ jobId: "j", projectId: "p", mediaId: "m" });
      h.channels[0].onStatus(realtime === "up" ? "SUBSCRIBED" : "CHANNEL_ERROR");
      await vi.advanceTimersByTimeAsync(600_000);
      h.service.stopAll();
      return requests;
    } finally {
      vi.useRealTimers();
    }
  };
  const up = await count("up");
  const down = await count("down");
  console.log(
    `status requests per job in 10 min: realtime up ${up}, realtime down ${down} ` +
      `(anchor: 600 s at the 3 s safety interval = 200; backoff capped near 15 s ≈ 40)`,
  );
});
