import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backoffDelay, MAX_AGE_MS } from "./job_poller";
import { seededRandom, subtitleHarness } from "./testing/fake_backend";

const job = {
  jobId: "j1",
  jobIdentityHash: "ih",
  mediaFingerprint: "fp",
  subtitleOptionsHash: "oh",
  projectId: "p1",
  mediaId: "m1",
  startedAt: "2026-01-01T00:00:00.000Z",
};

const status = (state: string) => ({ state, retryCount: 0, maxRetryCount: 3, errorCode: null, completedAt: null });

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function tracked(answers: (() => unknown)[]) {
  const h = subtitleHarness();
  let poll = 0;
  const times: number[] = [];
  h.backend.on("GET /subtitles/jobs/j1", () => {
    times.push(Date.now());
    const answer = answers[Math.min(poll++, answers.length - 1)];
    return answer();
  });
  h.jobs.getState().addToList("activeJobs", job);
  h.service.poller.startTracking(job);
  return { h, times, polls: () => poll };
}

const fail = () => {
  throw "offline";
};

describe("job poller", () => {
  it("gives up after ten failed polls in a row, and nine then a success start the count again", async () => {
    const { h, polls } = tracked(Array(10).fill(fail));
    await vi.advanceTimersByTimeAsync(10 * 20_000);
    expect(polls()).toBe(10);
    expect(h.jobs.getState().trackedJobs.j1).toMatchObject({ state: "failed_terminal", errorCode: "INTERNAL_ERROR" });
    expect(h.jobs.getState().activeJobs).toEqual([]);
    expect(h.service.poller.isTracking("j1")).toBe(false);

    const again = tracked([
      ...Array(9).fill(fail),
      () => status("transcribing"),
      ...Array(9).fill(fail),
      () => status("transcribing"),
    ]);
    await vi.advanceTimersByTimeAsync(20 * 20_000);
    expect(again.polls()).toBeGreaterThan(20);
    expect(again.h.jobs.getState().trackedJobs.j1.state).toBe("transcribing");
    expect(again.h.service.poller.isTracking("j1")).toBe(true);
    again.h.service.stopAll();
  });

  it("polls every 3000 ms while subscribed and backs off from 800 ms after a channel error", async () => {
    const { h, times } = tracked([() => status("transcribing")]);
    const channel = h.channels[0];
    expect(channel.jobId).toBe("j1");
    channel.onStatus("SUBSCRIBED");
    const start = Date.now();
    await vi.advanceTimersByTimeAsync(9_000);
    expect(times.map((t) => t - start)).toEqual([3000, 6000, 9000]);
    channel.onStatus("CHANNEL_ERROR");
    const errorAt = Date.now();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(times).toHaveLength(4);
    const gap = times[3] - errorAt;
    expect(gap).toBeGreaterThanOrEqual(640);
    expect(gap).toBeLessThanOrEqual(960);
    // A realtime change polls at once.
    const before = times.length;
    channel.onChange();
    await vi.advanceTimersByTimeAsync(0);
    expect(times.length).toBe(before + 1);
    h.service.stopAll();
    expect(channel.removed).toBe(true);
  });

  it("backs off about 800, 1600, 3200, 6400, 12800, then 15000 ms, each within 20 %", () => {
    const random = seededRandom(7);
    [800, 1600, 3200, 6400, 12800, 15000, 15000].forEach((base, n) => {
      for (let i = 0; i < 50; i++) {
        const d = backoffDelay(n, random);
        expect(d).toBeGreaterThanOrEqual(Math.max(800, base * 0.8));
        expect(d).toBeLessThanOrEqual(base * 1.2);
      }
    });
    expect(backoffDelay(0, () => 0)).toBe(800);
  });

  it("gives up on a job tracked for 24 h and 1 ms without a request", async () => {
    const h = subtitleHarness();
    let now = 0;
    const poller = new (h.service.poller.constructor as typeof import("./job_poller").JobPoller)({
      backend: h.ctxBackend(),
      followJob: () => () => {},
      writeTrackedJob: (t) => h.jobs.getState().setEntry("trackedJobs", t.jobId, t),
      removeActiveJob: (id) => h.jobs.getState().removeFromList("activeJobs", id),
      keepResult: () => {},
      now: () => now,
      random: () => 0.5,
    });
    const timedOut: string[] = [];
    poller.setOnJobTimedOut((id) => void timedOut.push(id));
    poller.startTracking(job);
    now = MAX_AGE_MS + 1;
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.backend.requests).toHaveLength(0);
    expect(timedOut).toEqual(["j1"]);
    expect(h.jobs.getState().trackedJobs.j1).toMatchObject({ state: "failed_terminal", errorCode: "INTERNAL_ERROR" });
  });

  it("keeps a job whose completion failed, marked applyFailed", async () => {
    const { h } = tracked([() => status("completed")]);
    h.backend.on("GET /subtitles/jobs/j1/result", () => ({ summary: "ok" }));
    h.service.poller.setOnJobCompleted(() => {
      throw new Error("apply broke");
    });
    await vi.advanceTimersByTimeAsync(2000);
    expect(h.jobs.getState().trackedJobs.j1).toMatchObject({ state: "completed", applyFailed: true });
    expect(h.jobs.getState().activeJobs.map((j) => j.jobId)).toEqual(["j1"]);
    expect(h.jobs.getState().completedResults.j1).toEqual({ summary: "ok" });
    expect(h.service.poller.isTracking("j1")).toBe(false);
  });
});
