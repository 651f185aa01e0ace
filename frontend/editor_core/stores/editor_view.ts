// Small memory stores of the editor's view, alive for the application's run:
// the working mode, what the preview plays in dubbing mode, and snapping.
import { createStore } from "zustand/vanilla";

export type EditorMode = "subtitle" | "dubbing";

export interface EditorModeState {
  mode: EditorMode;
  setMode(mode: EditorMode): void;
  toggle(): void;
}

export function createEditorModeStore() {
  return createStore<EditorModeState>()((set, get) => ({
    mode: "subtitle",
    setMode: (mode) => set({ mode }),
    toggle: () => set({ mode: get().mode === "subtitle" ? "dubbing" : "subtitle" }),
  }));
}

export type DubPreviewChoice = "dub" | "original";

export interface DubPreviewState {
  /** The take the user selected. */
  activeTakeId: string | null;
  ab: DubPreviewChoice;
  setActiveTakeId(takeId: string | null): void;
  setAb(ab: DubPreviewChoice): void;
}

export function createDubPreviewStore() {
  return createStore<DubPreviewState>()((set) => ({
    activeTakeId: null,
    ab: "dub",
    setActiveTakeId: (activeTakeId) => set({ activeTakeId }),
    setAb: (ab) => set({ ab }),
  }));
}

/** Dubbed audio plays exactly in dubbing mode with the A/B switch on "dub". */
export function isDubAudible(mode: EditorMode, ab: DubPreviewChoice): boolean {
  return mode === "dubbing" && ab === "dub";
}

export interface SnappingState {
  snappingEnabled: boolean;
  toggleSnapping(): void;
}

export function createSnappingStore() {
  return createStore<SnappingState>()((set, get) => ({
    snappingEnabled: true,
    toggleSnapping: () => set({ snappingEnabled: !get().snappingEnabled }),
  }));
}
