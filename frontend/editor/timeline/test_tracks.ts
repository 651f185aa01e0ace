// Small track lists for the timeline's rule tests.
import type { TimelineElement, TimelineTrack, TrackType } from "../../editor_core/model";

/** A cue unless `extra` gives another type. */
export function element(
  id: string,
  startTime: number,
  duration: number,
  extra: Partial<TimelineElement> = {},
): TimelineElement {
  const base = { id, name: id, type: "text", startTime, duration, trimStart: 0, trimEnd: 0, content: "" };
  return { ...base, ...extra } as TimelineElement;
}

export function track(
  id: string,
  type: TrackType,
  elements: TimelineElement[] = [],
  extra: Partial<TimelineTrack> = {},
): TimelineTrack {
  return { id, name: id, type, elements, ...extra };
}
