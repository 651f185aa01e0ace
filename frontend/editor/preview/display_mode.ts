// Which subtitles the preview shows, for this run of the program.
import { createStore } from "zustand/vanilla";

export type DisplayMode = "original" | "translation" | "both" | "hidden";

export const DISPLAY_MODE_LABELS: Record<DisplayMode, string> = {
  original: "Original",
  translation: "Translation",
  both: "Both",
  hidden: "Off",
};

/** With a translation: original, translation, both; without: original and off. Anything else starts at original. */
export function nextDisplayMode(mode: DisplayMode, hasTranslation: boolean): DisplayMode {
  const cycle: DisplayMode[] = hasTranslation ? ["original", "translation", "both"] : ["original", "hidden"];
  const at = cycle.indexOf(mode);
  return at < 0 ? "original" : cycle[(at + 1) % cycle.length];
}

export function displayModeTitle(mode: DisplayMode, hasTranslation: boolean): string {
  return `Subtitles: ${DISPLAY_MODE_LABELS[mode]} (C to ${hasTranslation ? "cycle" : "toggle"})`;
}

export interface DisplayModeState {
  mode: DisplayMode;
  setMode(mode: DisplayMode): void;
  cycle(hasTranslation: boolean): void;
}

export const displayModeStore = createStore<DisplayModeState>()((set, get) => ({
  mode: "both",
  setMode: (mode) => set({ mode }),
  cycle: (hasTranslation) => set({ mode: nextDisplayMode(get().mode, hasTranslation) }),
}));

/** The text tracks the overlay draws in a mode: none when off, translations only or without them. */
export function shownTrackIds(
  tracks: { id: string; type: string; hidden?: boolean }[],
  translationTrackIds: ReadonlySet<string>,
  mode: DisplayMode,
): string[] {
  if (mode === "hidden") return [];
  return tracks
    .filter((t) => t.type === "text" && !t.hidden)
    .filter((t) => {
      const isTranslation = translationTrackIds.has(t.id);
      if (mode === "original") return !isTranslation;
      if (mode === "translation") return isTranslation;
      return true;
    })
    .map((t) => t.id);
}
