// What a press on the timeline means: a click or a drag, a seek or not, and
// which elements a marquee box takes.
import type { TimelineTrack } from "../../editor_core/model";
import { movedBeyondSlop, timeToX, trackHeight, trackTops } from "./geometry";

export const SEEK_CLICK_MAX_MS = 500;

/** A click on empty space seeks only when the press barely moved and was short. */
export function isSeekClick(dx: number, dy: number, heldMs: number): boolean {
  return !movedBeyondSlop(dx, dy) && heldMs <= SEEK_CLICK_MAX_MS;
}

export type ElementPressOutcome = "select-alone" | "keep" | "toggle" | "arm";

/**
 * A mouse down on an element: the right button selects an unselected element
 * alone and keeps a selection otherwise; a modifier toggles; else a drag is armed.
 */
export function elementPressOutcome({
  button,
  selected,
  modifier,
}: {
  button: number;
  selected: boolean;
  modifier: boolean;
}): ElementPressOutcome {
  if (button === 2) return selected ? "keep" : "select-alone";
  return modifier ? "toggle" : "arm";
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const boxFrom = (x1: number, y1: number, x2: number, y2: number): Box => ({
  left: Math.min(x1, x2),
  top: Math.min(y1, y2),
  right: Math.max(x1, x2),
  bottom: Math.max(y1, y2),
});

/** Touching edges count as intersecting. */
export const intersects = (a: Box, b: Box): boolean =>
  a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;

/** The elements whose blocks (in content coordinates) intersect the box. */
export function marqueeHits(
  tracks: readonly TimelineTrack[],
  box: Box,
  zoomLevel: number,
): { trackId: string; elementId: string }[] {
  const tops = trackTops(tracks);
  const hits: { trackId: string; elementId: string }[] = [];
  tracks.forEach((track, i) => {
    const top = tops[i];
    const bottom = top + trackHeight(track.type);
    if (top > box.bottom || bottom < box.top) return;
    for (const e of track.elements) {
      const rect = {
        left: timeToX(e.startTime, zoomLevel),
        right: timeToX(e.startTime + e.duration, zoomLevel),
        top,
        bottom,
      };
      if (intersects(rect, box)) hits.push({ trackId: track.id, elementId: e.id });
    }
  });
  return hits;
}

/** Auto-scroll speed near an edge: up to 15 px per frame inside 100 px, signed. */
export function edgeScrollSpeed({
  mouseX,
  viewLeft,
  viewWidth,
  scrollLeft,
  maxScroll,
}: {
  mouseX: number;
  viewLeft: number;
  viewWidth: number;
  scrollLeft: number;
  maxScroll: number;
}): number {
  const EDGE = 100;
  const fromLeft = mouseX - viewLeft;
  const fromRight = viewLeft + viewWidth - mouseX;
  if (fromLeft < EDGE && scrollLeft > 0) return -15 * (1 - Math.max(0, fromLeft) / EDGE);
  if (fromRight < EDGE && scrollLeft < maxScroll) return 15 * (1 - Math.max(0, fromRight) / EDGE);
  return 0;
}
