import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CUE_TEMPLATE_STYLE } from "../../../editor_core/stores/cue_style";
import type { TextElement } from "../../../editor_core/model";
import { cue, mainTrack, project, textTrack } from "../../../editor_core/testing/fixtures";
import { subtitleHarness, type Harness } from "../testing/fake_backend";
import { Semaphore, ProjectLocks } from "./locks";
import { PartialTranslationError } from "./translate_track";
import { upsertTranslationCache } from "./translation_cache";
import type { TranslateRequest } from "../backend_jobs";

const group = (i: number): TextElement =>
  cue(`c${i}`, i * 2, 2, { ...CUE_TEMPLATE_STYLE, content: `Line ${i}.`, clauseGroupId: `g${i}`, clauseGroupIndex: i });

function openProject(h: Harness, groups: number) {
  const core = h.openEditor(
    project([
      textTrack(
        "src",
        Array.from({ length: groups }, (_, i) => group(i)),
      ),
      mainTrack(),
    ]),
  );
  h.jobs.getState().setTrackMapping("p1", "m1", {
    trackId: "src",
    jobId: "j",
    mediaId: "m1",
    projectId: "p1",
    mediaFingerprint: "fp",
    sourceLanguage: "en",
  });
  return core;
}

/** Answers every group in upper case unless the script says otherwise. */
function translator(
  h: Harness,
  script: (req: TranslateRequest) => Partial<{ skip: number[]; fail: number[] }> = () => ({}),
) {
  const requests: TranslateRequest[] = [];
  h.backend.on("POST /translation/translate", (body) => {
    const req = body as TranslateRequest;
    requests.push(req);
    const { skip = [], fail = [] } = script(req);
    return {
      translations: req.groups
        .filter((g) => !skip.includes(g.groupIndex) && !fail.includes(g.groupIndex))
        .map((g) => ({ groupIndex: g.groupIndex, text: g.text.toUpperCase() })),
      failedGroups: req.groups
        .filter((g) => fail.includes(g.groupIndex))
        .map((g) => ({ groupIndex: g.groupIndex, code: "RATE" })),
    };
  });
  return requests;
}

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("translation", () => {
  it("batches 25 groups as 10, 10 and 5 and places a Translation track after the source", async () => {
    const h = subtitleHarness();
    const core = openProject(h, 25);
    const requests = translator(h);
    const progress: [number, number][] = [];
    const count = await h.service.translateSubtitles("p1", "es", { onBatchProgress: (c, t) => progress.push([c, t]) });
    expect(count).toBe(1);
    expect(requests.map((r) => r.groups.length)).toEqual([10, 10, 5]);
    expect(requests[0]).toMatchObject({ targetLanguage: "es", sourceLanguage: "en" });
    expect(progress[0]).toEqual([0, 25]);
    expect(progress[progress.length - 1]).toEqual([25, 25]);
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => t.name)).toEqual(["Subtitles", "Translation", "Main Track"]);
    expect((tracks[1].elements[3] as TextElement).content).toBe("LINE 3.");
    expect((tracks[1].elements[3] as TextElement).transform?.position.y).toBe(454);
    const mapping = h.jobs.getState().getTrackMapping("p1", "m1")!;
    expect(mapping).toMatchObject({ translationTrackId: tracks[1].id, translationLanguage: "es" });
    expect(mapping.translationCache?.[0].groups).toHaveLength(25);

    // The same language again: no requests; forced, every group is reused from the cache.
    await h.service.translateSubtitles("p1", "es");
    await h.service.translateSubtitles("p1", "es", { forceRetry: true });
    expect(requests).toHaveLength(3);
  });

  it("retries a failed group and one the reply left out, reports what still fails, and applies the rest", async () => {
    const h = subtitleHarness();
    const core = openProject(h, 12);
    // Group 3 is failed, group 4 forgotten, group 11 fails every time.
    const requests = translator(h, (req) =>
      req.groups.length > 1 ? { fail: [3, 11], skip: [4] } : { fail: req.groups[0].groupIndex === 11 ? [11] : [] },
    );
    const error = await h.service.translateSubtitles("p1", "fr").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(PartialTranslationError);
    expect(error).toMatchObject({ completedGroups: 11, totalGroups: 12, failedGroupIndices: [11] });
    expect((error as Error).message).toBe(
      "Translation partially completed: 11 of 12 groups succeeded. 1 groups failed.",
    );
    const singles = requests.filter((r) => r.groups.length === 1);
    expect(singles.filter((r) => r.groups[0].groupIndex === 3)).toEqual([
      expect.objectContaining({ retryReason: "RATE" }),
    ]);
    expect(singles.filter((r) => r.groups[0].groupIndex === 4)).toHaveLength(1);
    expect(singles.filter((r) => r.groups[0].groupIndex === 11)).toHaveLength(3);
    expect(h.sleeps.length).toBeGreaterThanOrEqual(3);
    expect(h.sleeps[0]).toBeGreaterThanOrEqual(1000);
    expect(h.sleeps[0]).toBeLessThan(1250);
    const translation = core.timeline.getTracks()[1].elements as TextElement[];
    expect(translation.map((e) => e.clauseGroupId)).not.toContain("g11");
    expect(translation).toHaveLength(11);
  });

  it("records an automatic translation's failure and clears it when a retry succeeds", async () => {
    const h = subtitleHarness();
    h.stored.set("p1", project([textTrack("src", [group(0), group(1)]), mainTrack()]));
    h.jobs.getState().setTrackMapping("p1", "m1", {
      trackId: "src",
      jobId: "j",
      mediaId: "m1",
      projectId: "p1",
      mediaFingerprint: "",
      sourceLanguage: "en",
    });
    h.jobs.getState().setEntry("pendingTranslations", "p1", "de");
    let up = false;
    translator(h, (req) => (up ? {} : { fail: req.groups.map((g) => g.groupIndex) }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    await h.service.runPendingTranslation("p1");
    expect(h.jobs.getState().failedTranslations.p1).toMatchObject({
      targetLanguage: "de",
      totalGroups: 2,
      failedGroupIndices: [0, 1],
      kind: "total",
    });
    expect(h.jobs.getState().pendingTranslations).toEqual({});
    up = true;
    await h.service.retryFailedTranslation("p1");
    expect(h.jobs.getState().failedTranslations).toEqual({});
    expect(h.stored.get("p1")!.tracks.map((t) => t.name)).toEqual(["Subtitles", "Translation", "Main Track"]);
  });

  it("keeps three cached languages, evicting the oldest", () => {
    let cache = upsertTranslationCache(undefined, { targetLanguage: "es", groups: [] });
    for (const lang of ["fr", "de", "es", "it"])
      cache = upsertTranslationCache(cache, { targetLanguage: lang, groups: [] });
    expect(cache.map((e) => e.targetLanguage)).toEqual(["de", "es", "it"]);
    expect(console.info).toHaveBeenCalledWith('[subtitle] Evicting cached translation for "fr" (limit 3)');
  });

  it("rebuilds a cached language without requests", async () => {
    const h = subtitleHarness();
    const core = openProject(h, 3);
    const requests = translator(h);
    await h.service.translateSubtitles("p1", "es");
    await h.service.translateSubtitles("p1", "fr");
    expect(requests).toHaveLength(2);
    await h.service.translateSubtitles("p1", "es");
    expect(requests).toHaveLength(2);
    expect(h.jobs.getState().getTrackMapping("p1", "m1")?.translationLanguage).toBe("es");
    expect((core.timeline.getTracks()[1].elements as TextElement[]).map((e) => e.content)).toEqual([
      "LINE 0.",
      "LINE 1.",
      "LINE 2.",
    ]);
  });
});

describe("locks", () => {
  it("runs one project's tasks one after another, failures included, and the semaphore first in, first out", async () => {
    const locks = new ProjectLocks();
    const order: string[] = [];
    const slow =
      (name: string, fail = false) =>
      async () => {
        order.push(`${name}+`);
        await new Promise((r) => setTimeout(r, 5));
        order.push(`${name}-`);
        if (fail) throw new Error(name);
      };
    await Promise.allSettled([locks.withProjectLock("p", slow("a", true)), locks.withProjectLock("p", slow("b"))]);
    expect(order).toEqual(["a+", "a-", "b+", "b-"]);
    expect(locks.isLocked("p")).toBe(false);

    expect(() => new Semaphore(0)).toThrow("Semaphore limit must be > 0, got 0");
    const semaphore = new Semaphore(1);
    const seen: number[] = [];
    await Promise.all([1, 2, 3].map((n) => semaphore.run(async () => void seen.push(n))));
    expect(seen).toEqual([1, 2, 3]);
  });
});
