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
import {
  createPersistedStore,
  createUserScopedStore,
  userEntryName,
  type PersistedStore,
  type UserScopedStore,
} from "./storage/persisted_store";
import type { Preferences } from "./storage/preferences";
import type { TrackMediaLookup } from "./storage/migrations";

const pick =
  <T, K extends keyof T>(keys: readonly K[]) =>
  (state: T): Pick<T, K> =>
    Object.fromEntries(keys.map((k) => [k, state[k]])) as Pick<T, K>;

export interface SubtitleStores {
  /** Kept per user: its jobs, mappings and translations name that user's projects. */
  jobs: UserScopedStore<SubtitleJobsState>;
  segmentation: PersistedStore<SubtitleSegmentationState>;
  style: PersistedStore<SubtitleStyleState>;
}

/** Whether the signed-in user's storage holds a project of this id. */
export type ProjectOwnership = (projectId: string) => Promise<boolean>;

export function createSubtitleStores(preferences: Preferences, ownsProject: ProjectOwnership): SubtitleStores {
  return {
    jobs: createUserScopedStore(preferences, subtitleJobsCreator, {
      name: SUBTITLE_JOBS,
      partialize: pick<SubtitleJobsState, (typeof SUBTITLE_JOBS_PERSISTED)[number]>(SUBTITLE_JOBS_PERSISTED),
      claimShared: (userId) => claimSharedJobs(preferences, userId, ownsProject),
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

const SUBTITLE_JOBS = "subtitle-jobs";

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const projectIdOf = (v: unknown) => (isObject(v) && typeof v.projectId === "string" ? v.projectId : null);

// Each persisted part as [key, item] pairs and the project each item names.
const PARTS: Record<(typeof SUBTITLE_JOBS_PERSISTED)[number], (key: string, item: unknown) => string | null> = {
  activeJobs: (_key, job) => projectIdOf(job),
  subtitleTrackMap: (_key, mapping) => projectIdOf(mapping),
  pendingTranslations: (projectId) => projectId,
  failedTranslations: (projectId) => projectId,
};

function entriesOf(value: unknown): [string, unknown][] {
  if (Array.isArray(value)) return value.map((item, i) => [String(i), item]);
  return isObject(value) ? Object.entries(value) : [];
}

function rebuild(like: unknown, entries: [string, unknown][]): unknown {
  return Array.isArray(like) ? entries.map(([, item]) => item) : Object.fromEntries(entries);
}

const parseEntry = (text: string | null): { state: Obj; version: number } | null => {
  if (text === null) return null;
  try {
    const entry: unknown = JSON.parse(text);
    if (!isObject(entry)) return null;
    return { state: isObject(entry.state) ? entry.state : {}, version: Number(entry.version) || 0 };
  } catch {
    return null;
  }
};

/**
 * The subtitle-jobs entry that earlier versions kept for every user of the
 * machine: what names a project of this user moves into the user's entry
 * (the user's own entries win); what names another user's project stays for
 * that user's sign-in; what names no project is dropped, since no one could
 * finish it. The shared entry goes once it is empty.
 */
export async function claimSharedJobs(
  preferences: Preferences,
  userId: string,
  ownsProject: ProjectOwnership,
): Promise<void> {
  const sharedText = await preferences.get(SUBTITLE_JOBS);
  if (sharedText === null) return;
  const shared = parseEntry(sharedText);
  const named = new Set<string>();
  for (const [part, projectOf] of Object.entries(PARTS))
    for (const [key, item] of entriesOf(shared?.state[part])) {
      const projectId = projectOf(key, item);
      if (projectId) named.add(projectId);
    }
  const owned = new Set<string>();
  await Promise.all(
    [...named].map(async (id) => {
      if (await ownsProject(id).catch(() => false)) owned.add(id);
    }),
  );

  const userName = userEntryName(userId, SUBTITLE_JOBS);
  const mine = parseEntry(await preferences.get(userName)) ?? { state: {}, version: shared?.version ?? 0 };
  const rest: Obj = {};
  let moved = false;
  let left = false;
  for (const [part, projectOf] of Object.entries(PARTS)) {
    const value = shared?.state[part];
    const claimed: [string, unknown][] = [];
    const others: [string, unknown][] = [];
    for (const [key, item] of entriesOf(value)) {
      const projectId = projectOf(key, item);
      if (projectId && owned.has(projectId)) claimed.push([key, item]);
      else if (projectId) others.push([key, item]);
    }
    if (claimed.length > 0) {
      moved = true;
      const own = entriesOf(mine.state[part]);
      if (Array.isArray(value)) {
        const jobIds = new Set(own.map(([, job]) => (isObject(job) ? job.jobId : undefined)));
        const added = claimed.filter(([, job]) => !isObject(job) || !jobIds.has(job.jobId));
        mine.state[part] = rebuild(value, [...own, ...added]);
      } else {
        mine.state[part] = { ...Object.fromEntries(claimed), ...Object.fromEntries(own) };
      }
    }
    if (others.length > 0) left = true;
    rest[part] = rebuild(value ?? (part === "activeJobs" ? [] : {}), others);
  }
  if (moved) await preferences.set(userName, JSON.stringify(mine));
  if (left) await preferences.set(SUBTITLE_JOBS, JSON.stringify({ state: rest, version: shared?.version ?? 0 }));
  else await preferences.remove(SUBTITLE_JOBS);
}
