// Where time and tracks sit on the timeline: a fixed number of pixels per
// second times the zoom, and rows of fixed height per track type.
import type { TrackType } from "../../editor_core/model";

export const TIMELINE_CONSTANTS = {
  PIXELS_PER_SECOND: 50,
  DEFAULT_ELEMENT_DURATION: 5,
  PADDING_TOP_PX: 0,
  ZOOM_MIN: 0.4,
  ZOOM_MAX: 8,
  ZOOM_BUTTON_FACTOR: 1.25,
  ZOOM_ANCHOR_PLAYHEAD_THRESHOLD: 0.15,
} as const;

export const TRACK_HEIGHTS: Record<TrackType, number> = { video: 35, text: 25, audio: 35 };
export const TRACK_GAP = 4;
export const TRACK_AREA_MAX_HEIGHT = 800;
export const RULER_HEIGHT = 16;
export const BOOKMARK_ROW_HEIGHT = 16;
export const HEADER_HEIGHT = RULER_HEIGHT + BOOKMARK_ROW_HEIGHT;
export const LABEL_COLUMN_WIDTH = 56;
export const DEFAULT_FPS = 30;
/** Pixels a press may move and still count as a click. */
export const CLICK_SLOP_PX = 5;

export const trackHeight = (type: TrackType): number => TRACK_HEIGHTS[type] ?? TRACK_HEIGHTS.video;

/** The top of each track: the heights and gaps of the tracks above it. */
export function trackTops(tracks: readonly { type: TrackType }[]): number[] {
  const tops: number[] = [];
  let y = 0;
  for (const t of tracks) {
    tops.push(y);
    y += trackHeight(t.type) + TRACK_GAP;
  }
  return tops;
}

export function totalTracksHeight(tracks: readonly { type: TrackType }[]): number {
  if (tracks.length === 0) return 0;
  return tracks.reduce((sum, t) => sum + trackHeight(t.type), 0) + TRACK_GAP * (tracks.length - 1);
}

export function trackAreaHeight(tracks: readonly { type: TrackType }[]): number {
  return Math.min(Math.max(totalTracksHeight(tracks), 0), TRACK_AREA_MAX_HEIGHT);
}

export const pixelsPerSecond = (zoom: number): number => TIMELINE_CONSTANTS.PIXELS_PER_SECOND * zoom;
export const timeToX = (time: number, zoom: number): number => time * pixelsPerSecond(zoom);
export const xToTime = (x: number, zoom: number): number => x / pixelsPerSecond(zoom);

/** The nearest frame at the project's rate; unchanged without a rate. */
export function frameRound(time: number, fps: number): number {
  return fps > 0 ? Math.round(time * fps) / fps : time;
}

/** The nearest frame, kept within the timeline. */
export function frameClamp(time: number, fps: number, duration: number): number {
  return Math.min(Math.max(0, frameRound(time, fps)), Math.max(0, duration));
}

export const oneFrame = (fps: number): number => 1 / Math.max(1, fps);

/** Whether a pointer moved beyond the click slop in x or y. */
export const movedBeyondSlop = (dx: number, dy: number): boolean =>
  Math.abs(dx) > CLICK_SLOP_PX || Math.abs(dy) > CLICK_SLOP_PX;
