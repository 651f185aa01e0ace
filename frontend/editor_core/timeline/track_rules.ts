// Rules that keep a project's track list valid, for the editor and the record layer alike.
import { newId } from "../ids";
import type { TimelineElement, TimelineTrack, TrackType } from "../model";

export const DEFAULT_ELEMENT_DURATION = 5;

const DEFAULT_TRACK_NAMES: Record<TrackType, string> = {
  video: "Video track",
  text: "Text track",
  audio: "Audio track",
};

export function isVisual(element: { type: string }): boolean {
  return element.type === "video" || element.type === "image";
}

export function newTrack(type: TrackType, name?: string): TimelineTrack {
  const base = { id: newId(), name: name ?? DEFAULT_TRACK_NAMES[type] ?? "Track", elements: [] };
  switch (type) {
    case "video":
      return { ...base, type, muted: false, isMain: false };
    case "text":
      return { ...base, type, hidden: false };
    case "audio":
      return { ...base, type, muted: false };
    default:
      throw new Error(`Unsupported track type: ${String(type)}`);
  }
}

export function newMainTrack(): TimelineTrack {
  return { ...newTrack("video", "Main Track"), isMain: true };
}

export function findMainTrack(tracks: readonly TimelineTrack[]): TimelineTrack | undefined {
  return tracks.find((t) => t.type === "video" && t.isMain === true);
}

export function getMainTrack(tracks: readonly TimelineTrack[]): TimelineTrack {
  const main = findMainTrack(tracks);
  if (!main) throw new Error("Main video track is missing");
  return main;
}

export function ensureMainTrack(tracks: TimelineTrack[]): TimelineTrack[] {
  return findMainTrack(tracks) ? tracks : [newMainTrack(), ...tracks];
}

/** The largest element end over all tracks; 0 when there is none. */
export function timelineEnd(tracks: readonly { elements?: unknown }[]): number {
  let end = 0;
  for (const track of tracks) {
    if (!Array.isArray(track.elements)) continue;
    for (const e of track.elements as { startTime?: unknown; duration?: unknown }[]) {
      const stop = Number(e?.startTime) + Number(e?.duration);
      if (Number.isFinite(stop) && stop > end) end = stop;
    }
  }
  return end;
}

export function trackTypeFor(elementType: string): TrackType {
  if (elementType === "text") return "text";
  if (elementType === "audio") return "audio";
  return "video";
}

export function canPlace(elementType: string, trackType: TrackType): boolean {
  return trackTypeFor(elementType) === trackType;
}

export function placementError(elementType: string, trackType: string): string {
  return `${elementType} elements cannot be placed on ${trackType} tracks`;
}

/** Where a new track of this type goes. */
export function insertionIndex(tracks: TimelineTrack[], type: TrackType): number {
  if (type === "audio") return tracks.length;
  const main = tracks.findIndex((t) => t.type === "video" && t.isMain);
  if (main >= 0) return main;
  const audio = tracks.findIndex((t) => t.type === "audio");
  return audio >= 0 ? audio : tracks.length;
}

/** A requested start on the main track: 0 when nothing else is there or the request is at or before the first other element. */
export function mainTrackStart(track: TimelineTrack, requested: number, excludeId?: string): number {
  if (!track.isMain) return requested;
  const others = track.elements.filter((e) => e.id !== excludeId);
  if (others.length === 0) return 0;
  const earliest = Math.min(...others.map((e) => e.startTime));
  return requested <= earliest ? 0 : requested;
}

export function overlaps(track: TimelineTrack, start: number, end: number, excludeId?: string): boolean {
  return track.elements.some((e) => e.id !== excludeId && start < e.startTime + e.duration && end > e.startTime);
}

/** A visual element that sits on the main track cannot be moved, trimmed or retimed. */
export function isLocked(track: TimelineTrack, element: TimelineElement): boolean {
  return track.type === "video" && track.isMain === true && isVisual(element);
}
