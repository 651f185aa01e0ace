import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { takeContentHash } from "../../editor_core/dubbing/take_staleness";
import { idleTake, dubbingHarness } from "./testing/dubbing_harness";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A backend whose job completes at the first poll, answering each take's audio by its id. */
function completing(d: ReturnType<typeof dubbingHarness>, segment: (id: string) => unknown = (id) => audio(id)) {
  const created: { segments: Record<string, unknown>[]; statuses: Record<string, string> }[] = [];
  d.h.backend.on("POST /dubbing/jobs", (body) => {
    created.push({ ...(body as { segments: Record<string, unknown>[] }), statuses: d.statuses() });
    return { jobId: "job 1" };
  });
  d.h.backend.on("GET /dubbing/jobs/job%201", () => ({ state: "completed" }));
  for (const t of d.core.dubbing.getMediaData("m").takes)
    d.h.backend.on(`GET /dubbing/jobs/job%201/segments/${encodeURIComponent(t.id)}`, () => segment(t.id));
  return created;
}

const audio = (id: string) => ({ audioBase64: btoa(`mp3 of ${id}`), durationMs: 1400 });

/**
 * Moves the fake clock in small steps until the run settles. Take hashes are
 * real asynchronous work, so on a busy machine one fixed advance can end
 * before the run has scheduled its next timer.
 */
async function settle<T>(run: Promise<T>): Promise<T> {
  let done = false;
  const watched = run.finally(() => {
    done = true;
  });
  for (let step = 0; !done && step < 100_000; step++) await vi.advanceTimersByTimeAsync(10);
  return watched;
}

describe("take generation", () => {
  it("sends takes with text and voice in request order, stores their audio and marks them ready", async () => {
    const d = dubbingHarness([idleTake("a"), idleTake("b/1"), idleTake("blank"), idleTake("mute"), idleTake("c")]);
    d.setViews((t) => (t.id === "blank" ? { text: "  " } : t.id === "mute" ? { voiceId: null } : {}));
    const created = completing(d);
    d.setAudible(true);
    await d.generation.generate(d.target, ["c", "a", "blank", "mute", "b/1"]);

    expect(created).toHaveLength(1);
    expect(created[0]).toEqual({
      projectId: "p1",
      mediaId: "m",
      segments: ["c", "a", "b/1"].map((id) => ({
        clauseGroupId: id,
        text: `say ${id}`,
        voiceId: "v",
        targetDurationMs: 1500,
        languageCode: "es",
      })),
      statuses: { a: "generating", "b/1": "generating", blank: "idle", mute: "idle", c: "generating" },
    });
    expect(d.saved.map((s) => [s.clauseGroupId, atob(s.audioBase64)])).toEqual([
      ["c", "mp3 of c"],
      ["a", "mp3 of a"],
      ["b/1", "mp3 of b/1"],
    ]);
    expect(d.take("a")).toEqual({
      id: "a",
      clauseGroupIds: ["a"],
      origin: "auto",
      status: "ready",
      targetDurationMs: 1500,
      audioArtifactPath: "/data/dub/p1/m/a.mp3",
      actualDurationMs: 1400,
      contentHash: await takeContentHash("say a", "v"),
      lastGeneratedRevision: 2,
      lastGeneratedVoiceId: "v",
      lastGeneratedAt: "2026-05-01T10:00:00.000Z",
    });
    expect(d.statuses()).toEqual({ a: "ready", "b/1": "ready", blank: "idle", mute: "idle", c: "ready" });
    expect(d.forgotten).toEqual(["/data/dub/p1/m/c.mp3", "/data/dub/p1/m/a.mp3", "/data/dub/p1/m/b/1.mp3"]);
    expect(d.reloads()).toBe(1);
    expect(d.toasts).toEqual([]);
    expect(d.core.command.canUndo()).toBe(false);
  });

  it("creates no job when nothing can be sent, and reloads no clips while the original plays", async () => {
    const d = dubbingHarness([idleTake("a")]);
    d.setViews(() => ({ text: "" }));
    await d.generation.generate(d.target, ["a", "missing"]);
    await d.generation.generate(d.target, []);
    expect(d.h.backend.requests).toEqual([]);
    expect(d.statuses()).toEqual({ a: "idle" });

    d.setViews(() => ({}));
    completing(d);
    await d.generation.generate(d.target, ["a"]);
    expect(d.statuses()).toEqual({ a: "ready" });
    expect(d.reloads()).toBe(0);
    expect(d.toasts).toEqual([]);
  });

  it("picks idle, stale and failed takes for generate-all, stale ones for regenerate-stale", async () => {
    const takes = ["idle", "ready", "stale", "failed", "generating"].map((status) =>
      idleTake(status, { status: status as never }),
    );
    const d = dubbingHarness(takes);
    const created = completing(d);
    await d.generation.generateAll(d.target);
    await d.generation.regenerateStale(d.target);
    await d.generation.regenerate(d.target, "ready");
    // Regenerate-stale found none left: the first run made the stale take ready.
    expect(created.map((c) => c.segments.map((s) => s.clauseGroupId))).toEqual([
      ["idle", "stale", "failed"],
      ["ready"],
    ]);
  });

  it("seven takes are fetched five then two; a failing fetch in the second slice fails only its own take", async () => {
    const ids = ["t1", "t2", "t3", "t4", "t5", "t6", "t7"];
    const d = dubbingHarness([...ids.map((id) => idleTake(id)), idleTake("other", { status: "stale" })]);
    let inFlight = 0;
    const starts: [string, number][] = [];
    completing(d, (id) => {
      starts.push([id, inFlight]);
      inFlight++;
      return new Promise((resolve, reject) =>
        setTimeout(
          () => {
            inFlight--;
            if (id === "t6") reject("Segment not found");
            else resolve(audio(id));
          },
          id === "t7" ? 50 : 10,
        ),
      );
    });
    const run = d.generation.generate(d.target, ids);
    await settle(run);
    // The second slice starts after the first five were stored.
    expect(starts).toEqual([
      ["t1", 0],
      ["t2", 1],
      ["t3", 2],
      ["t4", 3],
      ["t5", 4],
      ["t6", 0],
      ["t7", 1],
    ]);
    expect(d.statuses()).toEqual({
      t1: "ready",
      t2: "ready",
      t3: "ready",
      t4: "ready",
      t5: "ready",
      t6: "failed",
      t7: "ready",
      other: "stale",
    });
    expect(d.take("t6")?.lastError).toBe("Segment not found");
    expect(d.toasts).toEqual([["Dubbing generation failed", "Segment not found"]]);
  });

  it.each([
    ["a failing job", { state: "failed", errorCode: "VOICE_UNAVAILABLE" }, "VOICE_UNAVAILABLE"],
    ["a failing job without a code", { state: "failed" }, "Dubbing job failed"],
  ])("%s leaves the requested takes failed and the others as they were", async (_, status, message) => {
    const d = dubbingHarness([idleTake("a"), idleTake("b", { status: "ready" }), idleTake("c")]);
    completing(d);
    d.h.backend.on("GET /dubbing/jobs/job%201", () => status);
    await d.generation.generate(d.target, ["a", "c"]);
    expect(d.statuses()).toEqual({ a: "failed", b: "ready", c: "failed" });
    expect(d.take("a")?.lastError).toBe(message);
    expect(d.toasts).toEqual([["Dubbing generation failed", message]]);
    expect(console.error).toHaveBeenCalledWith("Dubbing generation failed:", expect.any(Error));
  });

  it("without a session nothing is sent and the requested takes fail", async () => {
    const d = dubbingHarness([idleTake("a"), idleTake("b")]);
    d.h.token = null;
    await d.generation.generate(d.target, ["a"]);
    expect(d.h.backend.requests).toEqual([]);
    expect(d.statuses()).toEqual({ a: "failed", b: "idle" });
    expect(d.take("a")?.lastError).toBe("Not authenticated: no active session");
  });

  it("a job that never ends times out after ten minutes and its takes fail", async () => {
    const d = dubbingHarness([idleTake("a")]);
    completing(d);
    d.h.backend.on("GET /dubbing/jobs/job%201", () => ({ state: "processing" }));
    const run = d.generation.generate(d.target, ["a"]);
    await vi.advanceTimersByTimeAsync(600_000);
    await run;
    expect(d.take("a")).toMatchObject({ status: "failed", lastError: "Dubbing job timed out" });
  });

  it("a take whose membership changed while it generated keeps its status; its audio is stored all the same", async () => {
    const d = dubbingHarness([idleTake("a"), idleTake("b")]);
    completing(d);
    let statusPolls = 0;
    d.h.backend.on("GET /dubbing/jobs/job%201", () => {
      if (statusPolls++ > 0) return { state: "completed" };
      // The user merges b into a while the job runs; the state stores the new take list.
      d.core.dubbing.setTakes({ mediaId: "m", takes: [idleTake("a", { clauseGroupIds: ["a", "b"], status: "idle" })] });
      return { state: "processing" };
    });
    const run = d.generation.generate(d.target, ["a", "b"]);
    await settle(run);
    expect(d.saved.map((s) => s.clauseGroupId)).toEqual(["a", "b"]);
    expect(d.core.dubbing.getMediaData("m").takes).toEqual([idleTake("a", { clauseGroupIds: ["a", "b"] })]);

    // A failure leaves such a take alone too.
    d.core.dubbing.setTakes({ mediaId: "m", takes: [idleTake("c")] });
    d.h.backend.on("POST /dubbing/jobs", () => {
      d.core.dubbing.setTakes({ mediaId: "m", takes: [idleTake("c", { clauseGroupIds: ["c", "d"] })] });
      throw "Backend busy";
    });
    await d.generation.generate(d.target, ["c"]);
    expect(d.take("c")?.status).toBe("idle");
  });

  it("turns takes left generating by an earlier run failed, but not those a request of this run is out for", async () => {
    const d = dubbingHarness([
      idleTake("stuck", { status: "generating" }),
      idleTake("live"),
      idleTake("ready", { status: "ready" }),
    ]);
    completing(d);
    d.h.backend.on("GET /dubbing/jobs/job%201", () => ({ state: "processing" }));
    const run = d.generation.generate(d.target, ["live"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(d.generation.isInFlight("p1", "m", "live")).toBe(true);
    expect(d.generation.recoverStuckTakes("p1", "m")).toEqual(["stuck"]);
    expect(d.statuses()).toEqual({ stuck: "failed", live: "generating", ready: "ready" });
    expect(d.core.command.canUndo()).toBe(false);
    expect(d.generation.recoverStuckTakes("other-project", "m")).toEqual([]);
    await vi.advanceTimersByTimeAsync(600_000);
    await run;
    expect(d.generation.isInFlight("p1", "m", "live")).toBe(false);
  });
});
