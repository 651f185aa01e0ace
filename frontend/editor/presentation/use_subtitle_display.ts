import { useStore } from "zustand";
import { useServices } from "../../services";
import { subtitleDisplayStore, type SubtitleDisplayState } from "./subtitle_display_store";

/** A part of the presentation switches; re-renders when that part changes. */
export function useSubtitleDisplay<T>(select: (state: SubtitleDisplayState) => T): T {
  return useStore(subtitleDisplayStore(useServices().preferences), select);
}
