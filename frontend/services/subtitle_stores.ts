// The editor core's three subtitle stores, persisted in the preferences.
import {
  SEGMENTATION_PERSISTED,
  SUBTITLE_JOBS_PERSISTED,
  SUBTITLE_STYLE_PERSISTED,
  subtitleJobsCreator,
  subtitleSegmentationCreator,
  subtitleStyleCreator,
  type SubtitleJobsState,
  type SubtitleSegmentationState,
  type SubtitleStyleState,
} from "../editor_core/stores";
import type { TrackMapGateway } from "../editor_core/commands/command";
import { createPersistedStore, type PersistedStore } from "./storage/persisted_store";
import type { Preferences } from "./storage/preferences";
import type { TrackMediaLookup } from "./storage/migrations";

const pick =
  <T, K extends keyof T>(keys: readonly K[]) =>
  (state: T): Pick<T, K> =>
    Object.fromEntries(keys.map((k) => [k, state[k]])) as Pick<T, K>;

export interface SubtitleStores {
  jobs: PersistedStore<SubtitleJobsState>;
  segmentation: PersistedStore<SubtitleSegmentationState>;
  style: PersistedStore<SubtitleStyleState>;
}

export function createSubtitleStores(preferences: Preferences): SubtitleStores {
  return {
    jobs: createPersistedStore(preferences, subtitleJobsCreator, {
      name: "subtitle-jobs",
      partialize: pick<SubtitleJobsState, (typeof SUBTITLE_JOBS_PERSISTED)[number]>(SUBTITLE_JOBS_PERSISTED),
    }),
    segmentation: createPersistedStore(preferences, subtitleSegmentationCreator, {
      name: "subtitle-segmentation",
      partialize: pick<SubtitleSegmentationState, (typeof SEGMENTATION_PERSISTED)[number]>(SEGMENTATION_PERSISTED),
    }),
    style: createPersistedStore(preferences, subtitleStyleCreator, {
      name: "subtitle-style",
      partialize: pick<SubtitleStyleState, (typeof SUBTITLE_STYLE_PERSISTED)[number]>(SUBTITLE_STYLE_PERSISTED),
    }),
  };
}

/** The editor core's view of the track mappings. */
export function trackMapGateway(jobs: SubtitleStores["jobs"]): TrackMapGateway {
  return {
    getTrackMap: () => jobs.getState().subtitleTrackMap,
    setTrackMapping: (key, mapping) => jobs.getState().setEntry("subtitleTrackMap", key, mapping),
  };
}

/**
 * The media a text track belongs to, for the record migrations. It waits for
 * the stored mappings: read before they arrive, groups stay "orphan:".
 */
export async function trackMediaLookup(jobs: SubtitleStores["jobs"]): Promise<TrackMediaLookup> {
  await jobs.hydrated;
  return (trackId) =>
    Object.values(jobs.getState().subtitleTrackMap).find(
      (m) => m.trackId === trackId || m.translationTrackId === trackId,
    )?.mediaId;
}
