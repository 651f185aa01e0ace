// Snapping a moved time to the nearest element edge or the playhead, within
// ten pixels at the current zoom.
import type { TimelineTrack } from "../../editor_core/model";
import { pixelsPerSecond } from "./geometry";

export const SNAP_THRESHOLD_PX = 10;

export interface SnapPoint {
  time: number;
  type: "element-start" | "element-end" | "playhead";
  elementId?: string;
  trackId?: string;
}

export interface SnapResult {
  snappedTime: number;
  snapPoint: SnapPoint | null;
  snapDistance: number;
}

export const snapThresholdSeconds = (zoomLevel: number, px = SNAP_THRESHOLD_PX): number =>
  px / pixelsPerSecond(zoomLevel);

export function findSnapPoints({
  tracks,
  playheadTime,
  excludeElementId,
  enableElementSnapping = true,
  enablePlayheadSnapping = true,
}: {
  tracks: readonly TimelineTrack[];
  playheadTime: number;
  excludeElementId?: string | null;
  enableElementSnapping?: boolean;
  enablePlayheadSnapping?: boolean;
}): SnapPoint[] {
  const points: SnapPoint[] = [];
  if (enableElementSnapping)
    for (const track of tracks)
      for (const e of track.elements) {
        if (e.id === excludeElementId) continue;
        points.push({ time: e.startTime, type: "element-start", elementId: e.id, trackId: track.id });
        points.push({ time: e.startTime + e.duration, type: "element-end", elementId: e.id, trackId: track.id });
      }
  if (enablePlayheadSnapping) points.push({ time: playheadTime, type: "playhead" });
  return points;
}

/** The nearest point strictly within the threshold; the first found wins a tie. */
export function snapToNearestPoint({
  targetTime,
  snapPoints,
  zoomLevel,
  snapThreshold = SNAP_THRESHOLD_PX,
}: {
  targetTime: number;
  snapPoints: readonly SnapPoint[];
  zoomLevel: number;
  snapThreshold?: number;
}): SnapResult {
  let best: SnapPoint | null = null;
  let bestDistance = snapThresholdSeconds(zoomLevel, snapThreshold);
  for (const p of snapPoints) {
    const d = Math.abs(p.time - targetTime);
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return best
    ? { snappedTime: best.time, snapPoint: best, snapDistance: bestDistance }
    : { snappedTime: targetTime, snapPoint: null, snapDistance: Infinity };
}

/** Snaps an element's start (or its end, returning the start that puts the end there). */
export function snapElementEdge({
  targetTime,
  elementDuration,
  snapPoints,
  zoomLevel,
  snapToStart = true,
}: {
  targetTime: number;
  elementDuration: number;
  snapPoints: readonly SnapPoint[];
  zoomLevel: number;
  snapToStart?: boolean;
}): SnapResult {
  if (snapToStart) return snapToNearestPoint({ targetTime, snapPoints, zoomLevel });
  const r = snapToNearestPoint({ targetTime: targetTime + elementDuration, snapPoints, zoomLevel });
  return { ...r, snappedTime: r.snappedTime - elementDuration };
}

/** A dragged element: both edges are tried and the nearer wins (the start on a tie). */
export function snapMovedElement(args: {
  targetTime: number;
  elementDuration: number;
  snapPoints: readonly SnapPoint[];
  zoomLevel: number;
}): SnapResult {
  const start = snapElementEdge({ ...args, snapToStart: true });
  const end = snapElementEdge({ ...args, snapToStart: false });
  return end.snapDistance < start.snapDistance ? end : start;
}
