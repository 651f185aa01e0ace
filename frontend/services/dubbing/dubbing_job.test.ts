import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { waitForDubbingJob } from "./dubbing_job";
import { dubbingHarness } from "./testing/dubbing_harness";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function waiting(answer: () => unknown) {
  const d = dubbingHarness();
  const polls: number[] = [];
  d.h.backend.on("GET /dubbing/jobs/j1", () => {
    polls.push(Date.now());
    return answer();
  });
  const start = Date.now();
  const outcome: { value?: unknown; error?: string } = {};
  void waitForDubbingJob(d.deps, "j1", { timeoutMs: 600_000 }).then(
    (value) => void (outcome.value = value),
    (error: Error) => void (outcome.error = error.message),
  );
  return { d, polls: () => polls.map((t) => t - start), outcome };
}

describe("waitForDubbingJob", () => {
  it("polls at once, every 2 s without a channel and every 15 s with one, and at once on a notification", async () => {
    let state = "processing";
    const { d, polls, outcome } = waiting(() => ({ state }));
    const [channel] = d.channels;
    expect(channel.jobId).toBe("j1");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(polls()).toEqual([0, 2_000, 4_000]);
    expect(d.h.backend.requests[0].timeoutSeconds).toBe(15);
    channel.onStatus("SUBSCRIBED");
    await vi.advanceTimersByTimeAsync(2_000);
    // The poll already scheduled keeps its time; the next one follows 15 s later.
    expect(polls()).toEqual([0, 2_000, 4_000, 6_000]);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(polls().slice(4)).toEqual([21_000]);
    await vi.advanceTimersByTimeAsync(1_000);
    channel.onChange();
    await vi.advanceTimersByTimeAsync(0);
    expect(polls().slice(5)).toEqual([22_000]);
    channel.onStatus("CHANNEL_ERROR");
    state = "completed";
    await vi.advanceTimersByTimeAsync(15_000);
    expect(outcome.value).toEqual({ state: "completed" });
    expect(polls().slice(6)).toEqual([37_000]);
    expect(channel.removed).toBe(true);
    channel.onChange();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(polls()).toHaveLength(7);
  });

  it("starts no second poll while one runs, ends on failed, and ignores failed reads", async () => {
    let release: (value: unknown) => void = () => {};
    const answers: (() => unknown)[] = [
      () => {
        throw "offline";
      },
      () => new Promise((resolve) => (release = resolve)),
      () => ({ state: "failed", errorCode: "VOICE_UNAVAILABLE" }),
    ];
    let n = 0;
    const { d, polls, outcome } = waiting(() => answers[Math.min(n++, answers.length - 1)]());
    await vi.advanceTimersByTimeAsync(2_000);
    expect(polls()).toEqual([0, 2_000]);
    d.channels[0].onChange();
    d.channels[0].onChange();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toHaveLength(2);
    release({ state: "processing" });
    await vi.advanceTimersByTimeAsync(2_000);
    expect(polls()).toEqual([0, 2_000, 14_000]);
    expect(outcome.value).toEqual({ state: "failed", errorCode: "VOICE_UNAVAILABLE" });
  });

  it('fails with "Dubbing job timed out" at 600 s and stops polling', async () => {
    const { d, polls, outcome } = waiting(() => ({ state: "processing" }));
    await vi.advanceTimersByTimeAsync(599_999);
    expect(outcome).toEqual({});
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome.error).toBe("Dubbing job timed out");
    expect(d.channels[0].removed).toBe(true);
    const count = polls().length;
    expect(count).toBe(300);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(polls()).toHaveLength(count);
  });
});
