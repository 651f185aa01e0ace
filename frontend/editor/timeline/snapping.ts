// Snapping a moved time to the nearest element edge or the playhead, within
// ten pixels at the current zoom.
import type { TimelineElement, TimelineTrack } from "../../editor_core/model";
import { pixelsPerSecond } from "./geometry";
import { endOf, lowerBound, sharedIndex } from "./visible_window";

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

/**
 * The same points as `findSnapPoints`, found near a time through each track's
 * shared element index instead of listed: a gesture over 10,000 elements asks
 * a few binary searches per move rather than building 20,000 points.
 */
export interface SnapIndex {
  /** The point `findSnapPoints` would list first among the nearest strictly within the threshold. */
  nearest(targetTime: number, threshold: number): SnapPoint | null;
}

export type SnapPoints = readonly SnapPoint[] | SnapIndex;

export function indexSnapPoints({
  tracks,
  playheadTime,
  excludeElementId,
  enableElementSnapping = true,
  enablePlayheadSnapping = true,
}: Parameters<typeof findSnapPoints>[0]): SnapIndex {
  const playhead: SnapPoint = { time: playheadTime, type: "playhead" };
  return {
    nearest(targetTime, threshold) {
      let best = null as { point: SnapPoint; trackIndex: number; element: TimelineElement } | null;
      let bestDistance = threshold;
      // Where `findSnapPoints` lists an edge: by track, then the element's place, its start first.
      const listedBefore = (trackIndex: number, element: TimelineElement, type: SnapPoint["type"]) => {
        if (!best) return false;
        if (trackIndex !== best.trackIndex) return trackIndex < best.trackIndex;
        if (element !== best.element) {
          const elements = tracks[trackIndex].elements;
          return elements.indexOf(element) < elements.indexOf(best.element);
        }
        return type === "element-start" && best.point.type === "element-end";
      };
      // Keys within the threshold, widened by a rounding margin; the distance test decides.
      const margin = threshold + 1e-9 * (Math.abs(targetTime) + threshold);
      const visit = (
        trackIndex: number,
        list: readonly TimelineElement[],
        key: (e: TimelineElement) => number,
        type: "element-start" | "element-end",
      ) => {
        for (let i = lowerBound(list, key, targetTime - margin, true); i < list.length; i++) {
          const e = list[i];
          const time = key(e);
          if (time > targetTime + margin) break;
          if (e.id === excludeElementId) continue;
          const d = Math.abs(time - targetTime);
          if (d > bestDistance || (d === bestDistance && !listedBefore(trackIndex, e, type))) continue;
          best = { point: { time, type, elementId: e.id, trackId: tracks[trackIndex].id }, trackIndex, element: e };
          bestDistance = d;
        }
      };
      if (enableElementSnapping)
        tracks.forEach((track, i) => {
          const { byStart, byEnd } = sharedIndex(track.elements);
          visit(i, byStart, (e) => e.startTime, "element-start");
          visit(i, byEnd, endOf, "element-end");
        });
      if (enablePlayheadSnapping && Math.abs(playheadTime - targetTime) < bestDistance) return playhead;
      return best?.point ?? null;
    },
  };
}

/** The nearest point strictly within the threshold; the first found wins a tie. */
export function snapToNearestPoint({
  targetTime,
  snapPoints,
  zoomLevel,
  snapThreshold = SNAP_THRESHOLD_PX,
}: {
  targetTime: number;
  snapPoints: SnapPoints;
  zoomLevel: number;
  snapThreshold?: number;
}): SnapResult {
  const threshold = snapThresholdSeconds(zoomLevel, snapThreshold);
  let best: SnapPoint | null = null;
  let bestDistance = threshold;
  if (isSnapIndex(snapPoints)) {
    best = snapPoints.nearest(targetTime, threshold);
    if (best) bestDistance = Math.abs(best.time - targetTime);
  } else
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
  snapPoints: SnapPoints;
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
  snapPoints: SnapPoints;
  zoomLevel: number;
}): SnapResult {
  const start = snapElementEdge({ ...args, snapToStart: true });
  const end = snapElementEdge({ ...args, snapToStart: false });
  return end.snapDistance < start.snapDistance ? end : start;
}

const isSnapIndex = (points: SnapPoints): points is SnapIndex => !Array.isArray(points);
