// New projects, and the conversion between the in-memory project and the
// stored record (migrations and track clean-up on the way in).
import { newId } from "../../editor_core/ids";
import { migrateProjectRecord, type TrackMediaLookup } from "./migrations";
import {
  PROJECT_SCHEMA_VERSION,
  type TimelineElement,
  type Project,
  type ProjectRecord,
  type ProjectSummary,
  type TimelineTrack,
} from "./project_types";
import { ensureMainTrack, newMainTrack, timelineEnd } from "../../editor_core/timeline/track_rules";

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

export interface NewProjectOptions {
  name: string;
  sourceLanguage?: string;
  translationLanguage?: string;
  folderId?: string | null;
}

export function createProject(options: NewProjectOptions, now = new Date()): Project {
  return {
    metadata: {
      id: newId(),
      name: options.name,
      duration: 0,
      createdAt: now,
      updatedAt: now,
      folderId: options.folderId ?? null,
    },
    tracks: [newMainTrack()],
    bookmarks: [],
    settings: {
      fps: 30,
      canvasSize: { width: 1920, height: 1080 },
      originalCanvasSize: null,
      background: { type: "color", color: "#000000" },
      sourceLanguage: options.sourceLanguage ?? "en",
      translationLanguage: options.translationLanguage ?? "es",
    },
    version: PROJECT_SCHEMA_VERSION,
    clauseGroups: {},
    dubbingData: {},
  };
}

/** The record as written; undefined values vanish in the JSON text. */
export function serializeProject(project: Project): ProjectRecord {
  const { metadata } = project;
  return {
    metadata: {
      id: metadata.id,
      name: metadata.name,
      thumbnail: metadata.thumbnail,
      duration: metadata.duration ?? timelineEnd(project.tracks),
      createdAt: metadata.createdAt.toISOString(),
      updatedAt: metadata.updatedAt.toISOString(),
      folderId: metadata.folderId ?? null,
    },
    tracks: project.tracks.map((track) =>
      track.type === "audio" ? { ...track, elements: track.elements.map(withoutBuffer) } : track,
    ),
    bookmarks: project.bookmarks,
    settings: project.settings,
    version: project.version,
    timelineViewState: project.timelineViewState,
    clauseGroups: project.clauseGroups ?? {},
    dubbingData: project.dubbingData ?? {},
  };
}

function withoutBuffer(element: TimelineElement): TimelineElement {
  if (!("buffer" in element)) return element;
  const { buffer: _buffer, ...rest } = element;
  return rest as TimelineElement;
}

const ELEMENT_TYPES_OF_TRACK: Record<string, string[]> = {
  video: ["video", "image"],
  text: ["text"],
  audio: ["audio"],
};

function cleanTracks(tracks: unknown): TimelineTrack[] {
  if (!Array.isArray(tracks)) return [];
  const cleaned: TimelineTrack[] = [];
  for (const entry of tracks) {
    if (!isObject(entry)) continue;
    const allowed = ELEMENT_TYPES_OF_TRACK[String(entry.type)];
    if (!allowed) continue;
    let elements = (Array.isArray(entry.elements) ? entry.elements : []).filter(
      (e): e is Obj => isObject(e) && allowed.includes(String(e.type)),
    );
    const track: Obj = { ...entry };
    if (entry.type === "video") {
      delete track.hidden;
      elements = elements.map(withoutHidden);
    } else if (entry.type === "text") {
      elements = elements.map(withoutHidden);
    }
    track.elements = elements;
    cleaned.push(track as TimelineTrack);
  }
  return cleaned;
}

function withoutHidden(element: Obj): Obj {
  if (!("hidden" in element)) return element;
  const { hidden: _hidden, ...rest } = element;
  return rest;
}

/** A stored record, migrated and cleaned, as the in-memory project. */
export function deserializeProject(raw: unknown, lookup?: TrackMediaLookup): Project {
  const record = migrateProjectRecord(raw, lookup);
  const metadata = record.metadata as Obj;
  if (!isObject(metadata)) throw new Error("Project record has no metadata");
  const tracks = ensureMainTrack(cleanTracks(record.tracks));
  return {
    metadata: {
      ...(metadata as unknown as Project["metadata"]),
      duration: typeof metadata.duration === "number" ? metadata.duration : timelineEnd(tracks),
      createdAt: new Date(String(metadata.createdAt)),
      updatedAt: new Date(String(metadata.updatedAt)),
      folderId: (metadata.folderId as string | null | undefined) ?? null,
    },
    tracks,
    bookmarks: Array.isArray(record.bookmarks) ? (record.bookmarks as number[]) : [],
    settings: record.settings as Project["settings"],
    version: record.version as number,
    timelineViewState: record.timelineViewState as Project["timelineViewState"],
    clauseGroups: isObject(record.clauseGroups) ? (record.clauseGroups as Project["clauseGroups"]) : {},
    dubbingData: isObject(record.dubbingData) ? record.dubbingData : {},
  };
}

/**
 * The library's summary of a stored record, without migrating it: a whole
 * record, or the listing's entry (its metadata without the picture, and
 * whether it has one).
 */
export function summarizeRecord(raw: unknown): ProjectSummary {
  const record = isObject(raw) ? raw : {};
  const metadata = isObject(record.metadata) ? record.metadata : {};
  const tracks = Array.isArray(record.tracks) ? record.tracks.filter(isObject) : [];
  return {
    id: String(metadata.id),
    name: String(metadata.name ?? ""),
    hasThumbnail: (typeof metadata.thumbnail === "string" && metadata.thumbnail !== "") || record.hasThumbnail === true,
    folderId: (metadata.folderId as string | null | undefined) ?? null,
    duration: typeof metadata.duration === "number" ? metadata.duration : timelineEnd(tracks),
    createdAt: new Date(String(metadata.createdAt)),
    updatedAt: new Date(String(metadata.updatedAt)),
  };
}
