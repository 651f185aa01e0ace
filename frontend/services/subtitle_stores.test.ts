import { describe, expect, it } from "vitest";
import { fakePlatform } from "../test/fake_platform";
import { createServices } from "./services";
import { createSubtitleStores, trackMediaLookup } from "./subtitle_stores";

function stores(entries: Map<string, string>) {
  const platform = fakePlatform((command, args) => {
    const key = args.key as string;
    if (command === "get_preference") return entries.get(key) ?? null;
    if (command === "set_preference") entries.set(key, args.value as string);
    return null;
  });
  return createSubtitleStores(createServices(platform).preferences);
}

describe("subtitle stores", () => {
  it("persist only their chosen parts and hydrate the track mappings for migrations", async () => {
    const mapping = {
      trackId: "s",
      translationTrackId: "t",
      jobId: "j",
      mediaId: "m",
      projectId: "p",
      mediaFingerprint: "f",
      sourceLanguage: "en",
    };
    const entries = new Map([
      ["tessaline:subtitle-jobs", JSON.stringify({ state: { subtitleTrackMap: { "p:m": mapping } }, version: 0 })],
    ]);
    const s = stores(entries);
    const lookup = await trackMediaLookup(s.jobs);
    expect([lookup("s"), lookup("t"), lookup("x")]).toEqual(["m", "m", undefined]);
    s.jobs.getState().addToList("translatingProjectIds", "p");
    s.jobs.getState().setEntry("pendingTranslations", "p", "es");
    await s.segmentation.hydrated;
    s.segmentation.getState().setMaxLines(2);
    await new Promise((r) => setTimeout(r, 0));
    const jobs = JSON.parse(entries.get("tessaline:subtitle-jobs") as string).state;
    expect(Object.keys(jobs).sort()).toEqual([
      "activeJobs",
      "failedTranslations",
      "pendingTranslations",
      "subtitleTrackMap",
    ]);
    expect(jobs.pendingTranslations).toEqual({ p: "es" });
    expect(JSON.parse(entries.get("tessaline:subtitle-segmentation") as string).state).toEqual({
      maxLines: 2,
      charsPerLineOverrides: {},
    });
  });
});
