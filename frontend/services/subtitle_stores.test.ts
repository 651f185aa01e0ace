import { describe, expect, it } from "vitest";
import { answerPreference, fakePlatform } from "../test/fake_platform";
import { createServices } from "./services";
import { createSubtitleStores, trackMediaLookup } from "./subtitle_stores";

const OWNERS: Record<string, string> = { p1: "ann", p2: "bob" };

function stores(entries: Map<string, string>) {
  let user = "";
  const platform = fakePlatform((command, args) => answerPreference(entries, command, args));
  const s = createSubtitleStores(createServices(platform).preferences, async (id) => OWNERS[id] === user);
  // The native user is set before the store switches, as the sign-in does.
  const signIn = (id: string | null) => {
    user = id ?? "";
    return s.jobs.setUser(id);
  };
  return { s, signIn };
}

const mapping = (projectId: string, trackId: string) => ({
  trackId,
  translationTrackId: `${trackId}-t`,
  jobId: `j-${projectId}`,
  mediaId: `m-${projectId}`,
  projectId,
  mediaFingerprint: "f",
  sourceLanguage: "en",
});
const job = (projectId: string) => ({ jobId: `j-${projectId}`, projectId, mediaId: `m-${projectId}` });
const stateOf = (entries: Map<string, string>, key: string) => {
  const text = entries.get(key);
  return text === undefined ? undefined : JSON.parse(text).state;
};

describe("subtitle stores", () => {
  it("persist only their chosen parts, each user's jobs in that user's entry", async () => {
    const entries = new Map([
      [
        "tessaline:user:ann:subtitle-jobs",
        JSON.stringify({ state: { subtitleTrackMap: { "p1:m": mapping("p1", "s") } }, version: 0 }),
      ],
    ]);
    const { s, signIn } = stores(entries);
    await signIn("ann");
    const lookup = await trackMediaLookup(s.jobs);
    expect([lookup("s"), lookup("s-t"), lookup("x")]).toEqual(["m-p1", "m-p1", undefined]);
    s.jobs.getState().addToList("translatingProjectIds", "p1");
    s.jobs.getState().setEntry("pendingTranslations", "p1", "es");
    await s.segmentation.hydrated;
    s.segmentation.getState().setMaxLines(2);
    await new Promise((r) => setTimeout(r, 0));
    const jobs = stateOf(entries, "tessaline:user:ann:subtitle-jobs");
    expect(Object.keys(jobs).sort()).toEqual([
      "activeJobs",
      "failedTranslations",
      "pendingTranslations",
      "subtitleTrackMap",
    ]);
    expect(jobs.pendingTranslations).toEqual({ p1: "es" });
    expect(stateOf(entries, "tessaline:subtitle-segmentation")).toEqual({ maxLines: 2, charsPerLineOverrides: {} });

    // Signed out and in as another user: nothing of the first in memory, and
    // nothing written while no one is signed in.
    await signIn(null);
    expect(s.jobs.getState().subtitleTrackMap).toEqual({});
    s.jobs.getState().setEntry("pendingTranslations", "p9", "fr");
    await signIn("bob");
    expect(s.jobs.getState().pendingTranslations).toEqual({});
    expect(entries.has("tessaline:user:bob:subtitle-jobs")).toBe(false);
    expect(stateOf(entries, "tessaline:user:ann:subtitle-jobs").pendingTranslations).toEqual({ p1: "es" });
  });

  it("move the shared entry's jobs to their owners and drop what names no project", async () => {
    const shared = {
      activeJobs: [job("p1"), job("p2"), { jobId: "lost" }],
      subtitleTrackMap: { "p1:m": mapping("p1", "s1"), "p2:m": mapping("p2", "s2"), odd: 3 },
      pendingTranslations: { p1: "es", p2: "de" },
      failedTranslations: {},
    };
    const entries = new Map([["tessaline:subtitle-jobs", JSON.stringify({ state: shared, version: 0 })]]);
    const { s, signIn } = stores(entries);

    await signIn("ann");
    expect(s.jobs.getState().activeJobs.map((j) => j.projectId)).toEqual(["p1"]);
    expect(Object.keys(s.jobs.getState().subtitleTrackMap)).toEqual(["p1:m"]);
    expect(s.jobs.getState().pendingTranslations).toEqual({ p1: "es" });
    expect(stateOf(entries, "tessaline:subtitle-jobs")).toEqual({
      activeJobs: [job("p2")],
      subtitleTrackMap: { "p2:m": mapping("p2", "s2") },
      pendingTranslations: { p2: "de" },
      failedTranslations: {},
    });

    await signIn("bob");
    expect(s.jobs.getState().activeJobs.map((j) => j.projectId)).toEqual(["p2"]);
    expect(s.jobs.getState().pendingTranslations).toEqual({ p2: "de" });
    expect(entries.has("tessaline:subtitle-jobs")).toBe(false);
    expect(stateOf(entries, "tessaline:user:bob:subtitle-jobs").activeJobs).toEqual([job("p2")]);
  });
});
