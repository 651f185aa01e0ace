// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Preferences } from "../../services/storage/preferences";
import { subtitleDisplayStore } from "./subtitle_display_store";
import { presentationMergeOptions } from "./merge_options";
import { createStore } from "zustand/vanilla";
import { subtitleSegmentationCreator } from "../../editor_core/stores/subtitle_segmentation";

function memoryPreferences(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  let release: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => (release = resolve));
  const preferences: Preferences = {
    get: async (key) => {
      await gate;
      return map.get(key) ?? null;
    },
    set: async (key, value) => void map.set(key, value),
    remove: async (key) => void map.delete(key),
  };
  return { preferences, map, release };
}

describe("subtitle-display store", () => {
  it("applies both switches until the stored entry arrives, then the stored values", async () => {
    const stored = JSON.stringify({
      state: { stripTrailingClausePunctuation: false, presentationMergeEnabled: true },
      version: 0,
    });
    const { preferences, release } = memoryPreferences({ "subtitle-display": stored });
    const store = subtitleDisplayStore(preferences);
    expect(subtitleDisplayStore(preferences)).toBe(store);
    expect(store.getState()).toMatchObject({ stripTrailingClausePunctuation: true, presentationMergeEnabled: true });
    release();
    await store.hydrated;
    expect(store.getState().stripTrailingClausePunctuation).toBe(false);
  });

  it("stores only the two values on a change", async () => {
    const { preferences, map, release } = memoryPreferences();
    release();
    const store = subtitleDisplayStore(preferences);
    await store.hydrated;
    store.getState().setPresentationMergeEnabled(false);
    await new Promise((r) => setTimeout(r, 0));
    expect(JSON.parse(map.get("subtitle-display")!)).toEqual({
      state: { stripTrailingClausePunctuation: true, presentationMergeEnabled: false },
      version: 0,
    });
  });
});

describe("presentationMergeOptions", () => {
  it("takes the line settings of the source and translation languages", () => {
    const store = createStore(subtitleSegmentationCreator);
    store.getState().setMaxLines(2);
    store.getState().setCharsPerLineOverride("de", 30);
    const lines = store.getState();
    const options = presentationMergeOptions("ja", "de", { lines, mergeEnabled: false });
    expect(options).toEqual({
      enabled: false,
      minCueMs: 1000,
      maxCueMs: 6000,
      maxLines: 2,
      maxCharsPerLine: 25,
      translationMaxCharsPerLine: 30,
      hardPauseMs: 800,
      speakerSeparator: " / ",
    });
    const untranslated = presentationMergeOptions(undefined, undefined, { lines, mergeEnabled: true });
    expect([untranslated.maxCharsPerLine, untranslated.translationMaxCharsPerLine]).toEqual([42, 42]);
  });
});
