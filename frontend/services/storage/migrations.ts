// The chain that brings any stored project record up to schema version 9.
// Records are plain JSON here; a step never throws on odd entries, since a
// throw would block the load.
import { newId } from "../../editor_core/ids";
import { PROJECT_SCHEMA_VERSION } from "./project_types";

type Obj = Record<string, unknown>;

/** The media id a text track's subtitles belong to (from the subtitle-jobs store's mappings). */
export type TrackMediaLookup = (trackId: string) => string | undefined;

const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

function clauseGroupsFromTextTracks(record: Obj, lookup: TrackMediaLookup | undefined): void {
  const groups: Record<string, Obj[]> = {};
  const tracks = Array.isArray(record.tracks) ? record.tracks : [];
  for (const track of tracks) {
    if (!isObject(track) || track.type !== "text") continue;
    const trackId = String(track.id);
    const mediaId = lookup?.(trackId) ?? `orphan:${trackId}`;
    const elements = (Array.isArray(track.elements) ? track.elements : []).filter(isObject);
    const byKey = new Map<string, Obj[]>();
    for (const element of elements) {
      const key =
        "clauseGroupId" in element
          ? `id:${String(element.clauseGroupId)}`
          : "clauseGroupIndex" in element
            ? String(element.clauseGroupIndex)
            : `solo:${String(element.id)}`;
      const members = byKey.get(key) ?? [];
      members.push(element);
      byKey.set(key, members);
    }
    for (const [key, members] of byKey) {
      const id = key.startsWith("id:") ? key.slice(3) : newId();
      let start = Infinity;
      let end = -Infinity;
      for (const m of members) {
        start = Math.min(start, Number(m.startTime));
        end = Math.max(end, Number(m.startTime) + Number(m.duration));
      }
      const envelope = Number.isFinite(start) && Number.isFinite(end) ? { start, end } : { start: 0, end: 0 };
      for (const m of members) m.clauseGroupId = id;
      (groups[mediaId] ??= []).push({
        id,
        mediaId,
        envelope,
        sentenceIndex: members[0].sentenceIndex ?? 0,
        revision: 0,
      });
    }
  }
  record.clauseGroups = groups;
}

function forEachClauseGroup(record: Obj, visit: (group: Obj, mediaId: string) => void): void {
  if (!isObject(record.clauseGroups)) return;
  for (const [mediaId, list] of Object.entries(record.clauseGroups)) {
    if (!Array.isArray(list)) continue;
    for (const group of list) if (isObject(group)) visit(group, mediaId);
  }
}

function takesFromSegments(record: Obj): void {
  if (!isObject(record.dubbingData)) return;
  const rebuilt: Obj = {};
  for (const [mediaId, entry] of Object.entries(record.dubbingData)) {
    if (!isObject(entry)) {
      rebuilt[mediaId] = entry;
      continue;
    }
    const segments = isObject(entry.segments) ? entry.segments : {};
    const takes = Object.entries(segments)
      .filter((pair): pair is [string, Obj] => isObject(pair[1]))
      .map(([key, segment]) => {
        const { clauseGroupId, ...rest } = segment;
        // A segment without a group id takes its key as id and names no group.
        const grouped = typeof clauseGroupId === "string";
        const id = grouped ? clauseGroupId : key;
        return { id, clauseGroupIds: grouped ? [clauseGroupId] : [], origin: "auto", ...rest };
      });
    const next: Obj = { speakerVoices: entry.speakerVoices, takes, takeOverrides: [] };
    if ("speakerNames" in entry) next.speakerNames = entry.speakerNames;
    rebuilt[mediaId] = next;
  }
  record.dubbingData = rebuilt;
}

const ORPHAN = "orphan:";

/**
 * Groups filed under "orphan:<trackId>" (a record migrated before the mappings
 * were at hand, and saved so) go to the media the track's mapping names.
 */
function refileOrphanGroups(record: Obj, lookup: TrackMediaLookup | undefined): void {
  if (!lookup || !isObject(record.clauseGroups)) return;
  // A new map: a current record's groups are the stored object's own.
  const groups = { ...record.clauseGroups };
  record.clauseGroups = groups;
  for (const key of Object.keys(groups)) {
    if (!key.startsWith(ORPHAN)) continue;
    const mediaId = lookup(key.slice(ORPHAN.length));
    const list = groups[key];
    if (!mediaId || !Array.isArray(list)) continue;
    const moved = list.map((g) => (isObject(g) ? { ...g, mediaId } : g));
    groups[mediaId] = [...(Array.isArray(groups[mediaId]) ? groups[mediaId] : []), ...moved];
    delete groups[key];
  }
}

/**
 * The record brought up to date; the stored object is not touched. An older
 * record is migrated on a deep copy; a current one (every opening) shares its
 * entries with the stored object, since copying 10,000 cues costs more than
 * reading the file.
 */
export function migrateProjectRecord(raw: unknown, lookup?: TrackMediaLookup): Obj {
  const stored = isObject(raw) ? raw : {};
  let version = typeof stored.version === "number" ? stored.version : 0;
  const record: Obj = version < PROJECT_SCHEMA_VERSION ? structuredClone(stored) : { ...stored };
  while (version < PROJECT_SCHEMA_VERSION) {
    switch (version) {
      case 3:
        clauseGroupsFromTextTracks(record, lookup);
        break;
      case 4:
        forEachClauseGroup(record, (group, mediaId) => (group.mediaId = mediaId));
        break;
      case 5:
        forEachClauseGroup(record, (group) => (group.revision = 0));
        break;
      case 6:
        if (record.dubbingData === undefined) record.dubbingData = {};
        break;
      case 8:
        takesFromSegments(record);
        break;
    }
    version += 1;
    record.version = version;
  }
  refileOrphanGroups(record, lookup);
  return record;
}
