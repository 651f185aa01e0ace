import { describe, expect, it } from "vitest";
import type { Preferences } from "../../services/storage/preferences";
import {
  DEFAULT_PANEL_SIZES,
  migratePanelSizes,
  panelSizesStore,
  previewAreaBound,
  type PanelSizes,
} from "./panel_sizes";

function memoryPreferences(initial: Record<string, string> = {}): Preferences & { values: Record<string, string> } {
  const values = { ...initial };
  return {
    values,
    get: async (key) => values[key] ?? null,
    set: async (key, value) => void (values[key] = value),
    remove: async (key) => void delete values[key],
  };
}

describe("panel sizes", () => {
  it.each([
    ["nothing stored", undefined, DEFAULT_PANEL_SIZES],
    [
      "a flat value with the old *Panel names, missing ones defaulted",
      { toolsPanel: 30, previewPanel: 45, timeline: 40 },
      { tools: 30, preview: 45, properties: 25, mainContent: 50, timeline: 40 },
    ],
    [
      "a flat value whose plain names win over the old ones",
      { tools: 20, toolsPanel: 35, properties: 33, mainContent: 60 },
      { tools: 20, preview: 50, properties: 33, mainContent: 60, timeline: 50 },
    ],
    [
      "a nested value over the defaults, non-numbers dropped",
      { panels: { preview: 60, properties: "wide" } },
      { tools: 25, preview: 60, properties: 25, mainContent: 50, timeline: 50 },
    ],
  ])("migrates %s", (_name, stored, panels) => {
    expect(migratePanelSizes(stored)).toEqual({ panels });
  });

  it("reads a stored flat version-1 value and writes version 2 with the panels only", async () => {
    const prefs = memoryPreferences({
      "panel-sizes": JSON.stringify({ state: { toolsPanel: 31, previewPanel: 44 }, version: 1 }),
    });
    const store = panelSizesStore(prefs);
    await store.hydrated;
    expect(store.getState().panels).toEqual({ ...DEFAULT_PANEL_SIZES, tools: 31, preview: 44 });
    store.getState().setPanels({ tools: 22, preview: 56, properties: 22 });
    await Promise.resolve();
    expect(JSON.parse(prefs.values["panel-sizes"])).toEqual({
      state: { panels: { tools: 22, preview: 56, properties: 22, mainContent: 50, timeline: 50 } },
      version: 2,
    });
    // The layout's report of the sizes it was given (as it mounts) writes nothing.
    prefs.values["panel-sizes"] = "untouched";
    store.getState().setPanels({ tools: 22.000001, preview: 56, properties: 22 });
    await Promise.resolve();
    expect(prefs.values["panel-sizes"]).toBe("untouched");
    store.getState().resetPanels();
    expect(store.getState().panels).toEqual(DEFAULT_PANEL_SIZES);
  });

  it.each([
    ["the stored share of the width", { tools: 25, preview: 50, properties: 25 }, true, 960],
    ["sizes short of the row spread over it", { tools: 20, preview: 40, properties: 20 }, true, 960],
    ["at least the preview's minimum", { tools: 40, preview: 20, properties: 40 }, true, 576],
    ["the whole window before the sizes are read", { tools: 25, preview: 50, properties: 25 }, false, 1920],
  ])("bounds the preview's area by %s", (_name, sizes, hydrated, width) => {
    const store = {
      getState: () => ({ panels: { ...DEFAULT_PANEL_SIZES, ...sizes } as PanelSizes }),
      persist: { hasHydrated: () => hydrated },
    } as unknown as Parameters<typeof previewAreaBound>[0];
    expect(previewAreaBound(store, { width: 1920, height: 1080 })).toEqual({ width, height: 1080 });
  });
});
