// Subtitle cues may not overlap on their track: the free span around a cue
// bounded by its neighbours.
import type { TimelineElement } from "../../editor_core/model";

export interface NeighbourLimits {
  lower: number;
  upper: number;
}

export function neighbourLimits(
  elements: readonly TimelineElement[],
  referenceStart: number,
  excludeElementId: string,
): NeighbourLimits {
  let lower = 0;
  let upper = Infinity;
  const r = referenceStart;
  for (const e of elements) {
    if (e.id === excludeElementId) continue;
    const end = e.startTime + e.duration;
    if (end <= r) lower = Math.max(lower, end);
    else if (e.startTime >= r || r - e.startTime <= end - r) upper = Math.min(upper, e.startTime);
    else lower = Math.max(lower, end);
  }
  return { lower, upper };
}

/** The start clamped into the free span, or null when the cue does not fit there. */
export function clampToNeighbours(start: number, duration: number, limits: NeighbourLimits): number | null {
  if (limits.upper - duration < limits.lower) return null;
  return Math.min(Math.max(start, limits.lower), limits.upper - duration);
}
