// The editor's panel sizes in percent, kept across sessions in the preferences.
import type { StateCreator } from "zustand/vanilla";
import type { Preferences } from "../../services/storage/preferences";
import { createPersistedStore, type PersistedStore } from "../../services/storage/persisted_store";

export interface PanelSizes {
  tools: number;
  preview: number;
  properties: number;
  mainContent: number;
  timeline: number;
}

export type PanelName = keyof PanelSizes;

export const DEFAULT_PANEL_SIZES: PanelSizes = {
  tools: 25,
  preview: 50,
  properties: 25,
  mainContent: 50,
  timeline: 50,
};

export interface PanelSizesState {
  panels: PanelSizes;
  setPanel(name: PanelName, size: number): void;
  setPanels(sizes: Partial<PanelSizes>): void;
  resetPanels(): void;
}

export const PANEL_SIZES_VERSION = 2;

/** Below a hundredth of a percent a size is the layout's rounding, not a move. */
const SAME_SIZE = 0.01;

const panelSizesCreator: StateCreator<PanelSizesState> = (set, get) => ({
  panels: { ...DEFAULT_PANEL_SIZES },
  setPanel: (name, size) => set((s) => ({ panels: { ...s.panels, [name]: size } })),
  // Sizes as stored (the layout reports its first one as it mounts) are not written again.
  setPanels: (sizes) => {
    const panels = get().panels;
    const changed = (Object.keys(sizes) as PanelName[]).some(
      (name) => !(Math.abs((sizes[name] ?? panels[name]) - panels[name]) < SAME_SIZE),
    );
    if (changed) set((s) => ({ panels: { ...s.panels, ...sizes } }));
  },
  resetPanels: () => set({ panels: { ...DEFAULT_PANEL_SIZES } }),
});

const isSize = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** A stored value of any earlier shape as {panels}: nested entries over the defaults, or the flat keys of old. */
export function migratePanelSizes(persisted: unknown): { panels: PanelSizes } {
  if (!persisted || typeof persisted !== "object") return { panels: { ...DEFAULT_PANEL_SIZES } };
  const value = persisted as Record<string, unknown>;
  if (value.panels && typeof value.panels === "object") {
    const nested = value.panels as Record<string, unknown>;
    const panels = { ...DEFAULT_PANEL_SIZES };
    for (const name of Object.keys(DEFAULT_PANEL_SIZES) as PanelName[])
      if (isSize(nested[name])) panels[name] = nested[name];
    return { panels };
  }
  const pick = (...keys: string[]) => keys.map((k) => value[k]).find(isSize);
  return {
    panels: {
      tools: pick("tools", "toolsPanel") ?? DEFAULT_PANEL_SIZES.tools,
      preview: pick("preview", "previewPanel") ?? DEFAULT_PANEL_SIZES.preview,
      properties: pick("properties", "propertiesPanel") ?? DEFAULT_PANEL_SIZES.properties,
      mainContent: pick("mainContent") ?? DEFAULT_PANEL_SIZES.mainContent,
      timeline: pick("timeline") ?? DEFAULT_PANEL_SIZES.timeline,
    },
  };
}

/** The preview panel's least width in percent (its minimum size in the layout). */
export const PREVIEW_MIN_SIZE = 30;

/**
 * At least the area the preview panel gets in a window of this size (CSS px):
 * its stored share of the width (sizes that do not fill the row are spread
 * over it, and the preview keeps its minimum), the whole height; the whole
 * window before the stored sizes are read.
 */
export function previewAreaBound(
  store: Pick<PersistedStore<PanelSizesState>, "getState" | "persist">,
  window: { width: number; height: number },
): { width: number; height: number } {
  if (!store.persist.hasHydrated()) return window;
  const { tools, preview, properties } = store.getState().panels;
  const filled = Math.min(100, tools + preview + properties);
  const share = filled > 0 ? Math.min(100, Math.max(PREVIEW_MIN_SIZE, (preview * 100) / filled)) : 100;
  return { width: (window.width * share) / 100, height: window.height };
}

const stores = new WeakMap<Preferences, PersistedStore<PanelSizesState>>();

/** The one "panel-sizes" store over these preferences. */
export function panelSizesStore(preferences: Preferences): PersistedStore<PanelSizesState> {
  let store = stores.get(preferences);
  if (!store) {
    store = createPersistedStore<PanelSizesState, { panels: PanelSizes }>(preferences, panelSizesCreator, {
      name: "panel-sizes",
      version: PANEL_SIZES_VERSION,
      partialize: (s) => ({ panels: s.panels }),
      migrate: (persisted) => migratePanelSizes(persisted),
    });
    stores.set(preferences, store);
  }
  return store;
}
