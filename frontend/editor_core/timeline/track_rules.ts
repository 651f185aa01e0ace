import { newId } from "../ids";
import type { TimelineElement, TimelineTrack, TrackType } from "../model";

// Rules that keep the timeline's track list valid.

export const DEFAULT_ELEMENT_DURATION = 5;

export function isVisual(element: { type: string }): boolean {
  return element.type === "video" || element.type === "image";
}

export function newTrack(type: TrackType, name?: string): TimelineTrack {
  const base = { id: newId(), type, elements: [] as TimelineElement[] };
  switch (type) {
    case "video":
      return { ...base, name: name ?? "Video track", muted: false, isMain: false };
    case "text":
      return { ...base, name: name ?? "Text track", hidden: false };
    case "audio":
      return { ...base, name: name ?? "Audio track", muted: false };
    default:
      throw new Error(`Unsupported track type: ${String(type)}`);
  }
}

export function findMainTrack(tracks: TimelineTrack[]): TimelineTrack | undefined {
  return tracks.find((t) => t.type === "video" && t.isMain === true);
}

export function getMainTrack(tracks: TimelineTrack[]): TimelineTrack {
  const main = findMainTrack(tracks);
  if (!main) throw new Error("Main video track is missing");
  return main;
}

export function ensureMainTrack(tracks: TimelineTrack[]): TimelineTrack[] {
  if (findMainTrack(tracks)) return tracks;
  return [{ ...newTrack("video", "Main Track"), isMain: true }, ...tracks];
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

export function timelineEnd(tracks: TimelineTrack[]): number {
  let end = 0;
  for (const t of tracks) for (const e of t.elements) end = Math.max(end, e.startTime + e.duration);
  return end;
}

/** A visual element that sits on the main track cannot be moved, trimmed or retimed. */
export function isLocked(track: TimelineTrack, element: TimelineElement): boolean {
  return track.type === "video" && track.isMain === true && isVisual(element);
}
