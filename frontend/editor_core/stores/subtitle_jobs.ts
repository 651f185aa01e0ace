import { createStore, type StateCreator } from "zustand/vanilla";

/** A cue's text and its start and end as fractions of its group's source envelope. */
export interface CachedCue {
  text: string;
  relativeStart: number;
  relativeEnd: number;
}

export interface CachedTranslationGroup {
  clauseGroupId: string;
  sourceCues: CachedCue[];
  translationCues: CachedCue[];
}

export interface TranslationCacheEntry {
  targetLanguage: string;
  groups: CachedTranslationGroup[];
}

export interface SubtitleTrackMapping {
  trackId: string;
  translationTrackId?: string;
  jobId: string;
  mediaId: string;
  projectId: string;
  mediaFingerprint: string;
  sourceLanguage: string;
  translationLanguage?: string;
  translationCache?: TranslationCacheEntry[];
}

export interface ActiveSubtitleJob {
  jobId: string;
  jobIdentityHash: string;
  mediaFingerprint: string;
  subtitleOptionsHash: string;
  projectId: string;
  mediaId: string;
  /** ISO 8601. */
  startedAt: string;
}

export interface TrackedSubtitleJob {
  jobId: string;
  projectId: string;
  mediaId: string;
  state: string;
  retryCount: number;
  maxRetryCount: number;
  errorCode: string | null;
  completedAt: string | null;
  realtimeConnected: boolean;
  applyFailed?: boolean;
}

export interface FailedTranslation {
  targetLanguage: string;
  totalGroups: number;
  failedGroupIndices: number[];
  kind: "partial" | "total";
  /** ISO 8601. */
  lastAttemptAt: string;
}

export interface SubtitleJobsData {
  trackedJobs: Record<string, TrackedSubtitleJob>;
  activeJobs: ActiveSubtitleJob[];
  completedResults: Record<string, unknown>;
  subtitleTrackMap: Record<string, SubtitleTrackMapping>;
  cachedArtifacts: Record<string, unknown>;
  cachedWordArtifacts: Record<string, unknown>;
  inflightTranslateGroups: string[];
  pendingTranslations: Record<string, string>;
  translatingProjectIds: string[];
  failedTranslations: Record<string, FailedTranslation>;
}

type MapKey = {
  [K in keyof SubtitleJobsData]: SubtitleJobsData[K] extends unknown[] ? never : K;
}[keyof SubtitleJobsData];
type ListKey = "activeJobs" | "inflightTranslateGroups" | "translatingProjectIds";

export interface SubtitleJobsState extends SubtitleJobsData {
  setEntry<K extends MapKey>(map: K, key: string, value: SubtitleJobsData[K][string]): void;
  getEntry<K extends MapKey>(map: K, key: string): SubtitleJobsData[K][string] | undefined;
  removeEntry(map: MapKey, key: string): void;
  addToList<K extends ListKey>(list: K, entry: SubtitleJobsData[K][number]): void;
  removeFromList<K extends ListKey>(list: K, entry: SubtitleJobsData[K][number] | string): void;
  setTrackMapping(projectId: string, mediaId: string, mapping: SubtitleTrackMapping): void;
  getTrackMapping(projectId: string, mediaId: string): SubtitleTrackMapping | undefined;
  setTranslateGroupInflight(trackId: string, clauseGroupId: string, on: boolean): void;
}

export const trackMapKey = (projectId: string, mediaId: string) => `${projectId}:${mediaId}`;

const listKeyOf = (list: ListKey, entry: unknown): string =>
  list === "activeJobs" ? (entry as ActiveSubtitleJob).jobId : String(entry);

export function emptySubtitleJobs(): SubtitleJobsData {
  return {
    trackedJobs: {},
    activeJobs: [],
    completedResults: {},
    subtitleTrackMap: {},
    cachedArtifacts: {},
    cachedWordArtifacts: {},
    inflightTranslateGroups: [],
    pendingTranslations: {},
    translatingProjectIds: [],
    failedTranslations: {},
  };
}

export const subtitleJobsCreator: StateCreator<SubtitleJobsState> = (set, get) => ({
  ...emptySubtitleJobs(),
  setEntry(map, key, value) {
    set({ [map]: { ...(get()[map] as object), [key]: value } } as Partial<SubtitleJobsState>);
  },
  getEntry(map, key) {
    return (get()[map] as Record<string, never>)[key];
  },
  removeEntry(map, key) {
    const current = get()[map] as Record<string, unknown>;
    if (!(key in current)) return;
    const { [key]: _dropped, ...rest } = current;
    set({ [map]: rest } as Partial<SubtitleJobsState>);
  },
  addToList(list, entry) {
    const current = get()[list] as unknown[];
    const key = listKeyOf(list, entry);
    if (current.some((e) => listKeyOf(list, e) === key)) return;
    set({ [list]: [...current, entry] } as Partial<SubtitleJobsState>);
  },
  removeFromList(list, entry) {
    const current = get()[list] as unknown[];
    const key = typeof entry === "string" ? entry : listKeyOf(list, entry);
    if (!current.some((e) => listKeyOf(list, e) === key)) return;
    set({ [list]: current.filter((e) => listKeyOf(list, e) !== key) } as Partial<SubtitleJobsState>);
  },
  setTrackMapping(projectId, mediaId, mapping) {
    get().setEntry("subtitleTrackMap", trackMapKey(projectId, mediaId), mapping);
  },
  getTrackMapping(projectId, mediaId) {
    return get().subtitleTrackMap[trackMapKey(projectId, mediaId)];
  },
  setTranslateGroupInflight(trackId, clauseGroupId, on) {
    const key = `${trackId}:${clauseGroupId}`;
    if (on) get().addToList("inflightTranslateGroups", key);
    else get().removeFromList("inflightTranslateGroups", key);
  },
});

export const SUBTITLE_JOBS_PERSISTED = [
  "activeJobs",
  "subtitleTrackMap",
  "pendingTranslations",
  "failedTranslations",
] as const;

/** Source and translation track ids of one project's mappings. */
export function projectSubtitleTrackIds(
  map: Record<string, SubtitleTrackMapping>,
  projectId: string,
): { source: Set<string>; translation: Set<string> } {
  const source = new Set<string>();
  const translation = new Set<string>();
  for (const mapping of Object.values(map)) {
    if (mapping.projectId !== projectId) continue;
    source.add(mapping.trackId);
    if (mapping.translationTrackId) translation.add(mapping.translationTrackId);
  }
  return { source, translation };
}

export function createSubtitleJobsStore() {
  return createStore<SubtitleJobsState>()(subtitleJobsCreator);
}
