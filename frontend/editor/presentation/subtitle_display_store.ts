// The user's two presentation switches ("subtitle-display"), kept in the
// preferences. Until the stored entry arrives both are on.
import type { StateCreator } from "zustand/vanilla";
import { createPersistedStore, type PersistedStore } from "../../services/storage/persisted_store";
import type { Preferences } from "../../services/storage/preferences";
import type { CueTextOptions } from "./cue_text";

export interface SubtitleDisplayState {
  stripTrailingClausePunctuation: boolean;
  presentationMergeEnabled: boolean;
  setStripTrailingClausePunctuation(value: boolean): void;
  setPresentationMergeEnabled(value: boolean): void;
}

export const subtitleDisplayCreator: StateCreator<SubtitleDisplayState> = (set) => ({
  stripTrailingClausePunctuation: true,
  presentationMergeEnabled: true,
  setStripTrailingClausePunctuation: (stripTrailingClausePunctuation) => set({ stripTrailingClausePunctuation }),
  setPresentationMergeEnabled: (presentationMergeEnabled) => set({ presentationMergeEnabled }),
});

type Persisted = Pick<SubtitleDisplayState, "stripTrailingClausePunctuation" | "presentationMergeEnabled">;

const stores = new WeakMap<Preferences, PersistedStore<SubtitleDisplayState>>();

/** The application's one "subtitle-display" store over these preferences. */
export function subtitleDisplayStore(preferences: Preferences): PersistedStore<SubtitleDisplayState> {
  let store = stores.get(preferences);
  if (!store) {
    store = createPersistedStore<SubtitleDisplayState, Persisted>(preferences, subtitleDisplayCreator, {
      name: "subtitle-display",
      partialize: (s) => ({
        stripTrailingClausePunctuation: s.stripTrailingClausePunctuation,
        presentationMergeEnabled: s.presentationMergeEnabled,
      }),
    });
    stores.set(preferences, store);
  }
  return store;
}

export const cueTextOptionsOf = (state: SubtitleDisplayState): CueTextOptions => ({
  stripTrailingClausePunctuation: state.stripTrailingClausePunctuation,
});
