// Trimming or stretching an element by its edges. Text and images have no
// source end and grow freely; media stops at its source's ends.
import type { TimelineElement } from "../../editor_core/model";
import { frameRound, oneFrame } from "./geometry";
import type { NeighbourLimits } from "./neighbour_limits";

export type ResizeSide = "left" | "right";

export interface ResizeState {
  elementId: string;
  trackId: string;
  side: ResizeSide;
  startX: number;
  initialTrimStart: number;
  initialTrimEnd: number;
  initialStartTime: number;
  initialDuration: number;
}

export interface ResizeGeometry {
  trimStart: number;
  trimEnd: number;
  startTime: number;
  duration: number;
}

const growsFreely = (type: string): boolean => type === "text" || type === "image";

/** The element's timing after moving one edge by `delta` seconds from where the resize began. */
export function resizeGeometry(
  type: TimelineElement["type"],
  state: ResizeState,
  delta: number,
  fps: number,
): ResizeGeometry {
  const frame = oneFrame(fps);
  const r = (t: number) => frameRound(t, fps);
  const { initialTrimStart: ts, initialTrimEnd: te, initialStartTime: start, initialDuration: dur } = state;
  const unchanged = { trimStart: ts, trimEnd: te, startTime: start, duration: dur };
  if (state.side === "left") {
    const last = ts + dur - frame;
    const o = ts + delta;
    if (o > last) return unchanged;
    if (o >= 0) return { trimStart: r(o), trimEnd: te, startTime: r(start + delta), duration: r(dur - delta) };
    if (growsFreely(type)) {
      const newStart = Math.max(0, r(start + delta));
      return { trimStart: 0, trimEnd: te, startTime: newStart, duration: r(dur + (start - newStart)) };
    }
    return { trimStart: 0, trimEnd: te, startTime: r(start - ts), duration: r(dur + ts) };
  }
  const z = te - delta;
  if (z < 0) {
    if (growsFreely(type)) return { trimStart: ts, trimEnd: 0, startTime: start, duration: r(dur + delta) };
    return { trimStart: ts, trimEnd: 0, startTime: start, duration: r(dur + te) };
  }
  const sourceLength = ts + dur + te;
  const trimEnd = r(Math.min(sourceLength - ts - frame, Math.max(0, z)));
  return { trimStart: ts, trimEnd, startTime: start, duration: r(dur - (trimEnd - te)) };
}

/** A cue's resize kept off its neighbours on release. */
export function limitTextResize(
  side: ResizeSide,
  g: ResizeGeometry,
  limits: NeighbourLimits,
  fps: number,
): ResizeGeometry {
  const frame = oneFrame(fps);
  const end = g.startTime + g.duration;
  if (side === "left") {
    const startTime = Math.min(Math.max(g.startTime, limits.lower), end - frame);
    return { ...g, startTime, duration: end - startTime };
  }
  const newEnd = Math.min(end, limits.upper);
  return { ...g, duration: Math.max(frame, newEnd - g.startTime) };
}

export const sameGeometry = (a: ResizeGeometry, b: ResizeGeometry): boolean =>
  a.trimStart === b.trimStart && a.trimEnd === b.trimEnd && a.startTime === b.startTime && a.duration === b.duration;
