import { afterEach, describe, expect, it, vi } from "vitest";
import { subtitleHarness } from "./testing/fake_backend";

afterEach(() => vi.restoreAllMocks());

describe("backend job service", () => {
  it("keeps a job id holding '/' one path segment, and polls status with a 15 s limit", async () => {
    const h = subtitleHarness();
    h.backend.on("GET /subtitles/jobs/a%2F..%2Fb", () => ({ state: "queued" }));
    h.backend.on("GET /subtitles/jobs/a%2F..%2Fb/words", () => ({ tokens: [] }));
    h.backend.on("DELETE /subtitles/projects/p%3F1", () => null);
    await h.ctxBackend().getSubtitleJobStatus("a/../b");
    await h.ctxBackend().getWordTimings("a/../b");
    await h.ctxBackend().deleteProjectSubtitles("p?1");
    expect(h.backend.requests.map((r) => [r.path, r.timeoutSeconds])).toEqual([
      ["/subtitles/jobs/a%2F..%2Fb", 15],
      ["/subtitles/jobs/a%2F..%2Fb/words", undefined],
      ["/subtitles/projects/p%3F1", undefined],
    ]);
    const sent = h.commands.calls.find((c) => c.command === "backend_json_request")!.args;
    expect(sent).toMatchObject({
      baseUrl: "http://127.0.0.1:9",
      method: "GET",
      body: null,
      authToken: "secret-token-123",
    });
  });

  it("refuses without a session and passes failures on by their text", async () => {
    const h = subtitleHarness();
    h.backend.on("GET /usage", () => {
      throw "Backend request failed with status 502";
    });
    await expect(h.ctxBackend().getUsage()).rejects.toThrow("Backend request failed with status 502");
    h.backend.on("GET /usage", () => {
      throw "";
    });
    await expect(h.ctxBackend().getUsage()).rejects.toThrow("Failed to fetch usage");
    h.token = null;
    await expect(h.ctxBackend().getSubtitleJobStatus("j")).rejects.toThrow("Not authenticated: no active session");
    expect(h.backend.requests).toHaveLength(2);
  });

  it("never writes the token to the console, whatever fails", async () => {
    const h = subtitleHarness();
    const printed: unknown[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const)
      vi.spyOn(console, level).mockImplementation((...args) => void printed.push(...args));
    h.backend.on("GET /subtitles/jobs/j", () => {
      throw "boom";
    });
    h.backend.on("POST /translation/translate", () => {
      throw "down";
    });
    h.service.poller.startTracking({ jobId: "j", projectId: "p", mediaId: "m" });
    vi.useFakeTimers();
    try {
      h.service.poller.stopAll();
      h.service.poller.startTracking({ jobId: "j", projectId: "p", mediaId: "m" });
      await vi.advanceTimersByTimeAsync(200_000);
    } finally {
      vi.useRealTimers();
    }
    await h
      .ctxBackend()
      .translate({ groups: [], targetLanguage: "es", sourceLanguage: "en" })
      .catch(() => {});
    const text = printed
      .map((p) =>
        p instanceof Error ? `${p.message} ${p.stack} ${JSON.stringify(p)}` : (JSON.stringify(p) ?? String(p)),
      )
      .join("\n");
    expect(text).toContain("Poll failed for job j");
    expect(text).not.toContain("secret-token-123");
  });
});
