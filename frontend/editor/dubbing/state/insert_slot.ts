// Where a new take can go between two takes (either may be missing), and the
// source cue it is copied from.
import type { TextElement } from "../../../editor_core/model";

export const MIN_INSERT_SEC = 0.4;
export const EDGE_INSERT_SEC = 1.5;

interface Span {
  start: number;
  end: number;
}

export function insertSlot(prev: Span | null, next: Span | null): Span | null {
  let slot: Span | null = null;
  if (prev && next) slot = { start: prev.end, end: next.start };
  else if (next) slot = { start: Math.max(0, next.start - EDGE_INSERT_SEC), end: next.start };
  else if (prev) return { start: prev.end, end: prev.end + EDGE_INSERT_SEC };
  // Compared with a 1 µs tolerance, so that 2.4 - 2 counts as 0.4.
  return slot && slot.end - slot.start >= MIN_INSERT_SEC - 1e-6 ? slot : null;
}

/** The first source cue of the previous take's last group, else of the next take's first group. */
export function templateCue(
  sourceCuesByGroup: ReadonlyMap<string, readonly TextElement[]>,
  prevLastGroup: string | null,
  nextFirstGroup: string | null,
): TextElement | null {
  const first = (groupId: string | null) =>
    groupId ? ([...(sourceCuesByGroup.get(groupId) ?? [])].sort((a, b) => a.startTime - b.startTime)[0] ?? null) : null;
  return first(prevLastGroup) ?? first(nextFirstGroup);
}
