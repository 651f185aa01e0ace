import {
  createTrack as recordCreateTrack,
  findMainTrack as recordFindMainTrack,
  getMainTrack as recordGetMainTrack,
  timelineEnd as recordTimelineEnd,
} from "../../services/storage/tracks";
import type { TimelineElement, TimelineTrack, TrackType } from "../model";

// Rules that keep the timeline's track list valid.

export const DEFAULT_ELEMENT_DURATION = 5;

export function isVisual(element: { type: string }): boolean {
  return element.type === "video" || element.type === "image";
}

export const newTrack = (type: TrackType, name?: string) => recordCreateTrack(type, name) as TimelineTrack;

// The main-track rules are the record layer's, typed for the editor's tracks.
export const findMainTrack = (tracks: TimelineTrack[]) => recordFindMainTrack(tracks) as TimelineTrack | undefined;
export const getMainTrack = (tracks: TimelineTrack[]) => recordGetMainTrack(tracks) as TimelineTrack;
export const timelineEnd: (tracks: TimelineTrack[]) => number = recordTimelineEnd;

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
