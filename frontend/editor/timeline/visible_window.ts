// Only what is near the view is rendered: the time window around the scroll
// position, and a per-track index that finds the elements inside it.
import { xToTime } from "./geometry";

export const WINDOW_OVERSCAN_PX = 240;
const STEP = 0.1;

export interface TimeWindow {
  startTime: number;
  endTime: number;
}

export function visibleTimeWindow({
  scrollLeft,
  viewWidth,
  zoomLevel,
}: {
  scrollLeft: number;
  viewWidth: number;
  zoomLevel: number;
}): TimeWindow {
  const start = xToTime(Math.max(0, scrollLeft - WINDOW_OVERSCAN_PX), zoomLevel);
  const end = xToTime(scrollLeft + viewWidth + WINDOW_OVERSCAN_PX, zoomLevel);
  // Rounded outward to tenths (with a guard against 0.3 / 0.1 = 2.9999…).
  return {
    startTime: Math.floor(start / STEP + 1e-9) * STEP,
    endTime: Math.ceil(end / STEP - 1e-9) * STEP,
  };
}

export const sameWindow = (a: TimeWindow | null, b: TimeWindow | null): boolean =>
  a === b || (!!a && !!b && Math.abs(a.startTime - b.startTime) <= 1e-6 && Math.abs(a.endTime - b.endTime) <= 1e-6);

export interface IndexedElement {
  id: string;
  startTime: number;
  duration: number;
}

export interface ElementIndex<T extends IndexedElement> {
  byStart: T[];
  byEnd: T[];
}

const byStartThenId = (a: IndexedElement, b: IndexedElement) =>
  a.startTime - b.startTime || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
export const endOf = (e: IndexedElement): number => e.startTime + e.duration;
const byEndThenStart = (a: IndexedElement, b: IndexedElement) => endOf(a) - endOf(b) || byStartThenId(a, b);

export function indexElements<T extends IndexedElement>(elements: readonly T[]): ElementIndex<T> {
  const byStart = [...elements].sort(byStartThenId);
  const byEnd = [...elements].sort(byEndThenStart);
  return { byStart, byEnd };
}

/** The first index whose key is above (or at, with `inclusive`) the value. */
export function lowerBound<T>(list: readonly T[], key: (t: T) => number, value: number, inclusive: boolean): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const k = key(list[mid]);
    if (inclusive ? k < value : k <= value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** Elements with start <= window end and end >= window start, by start then id. */
export function visibleElements<T extends IndexedElement>(index: ElementIndex<T>, window: TimeWindow | null): T[] {
  if (!window) return index.byStart;
  const { byStart, byEnd } = index;
  // Candidates by start: those starting at or before the window's end.
  const startCount = lowerBound(byStart, (e) => e.startTime, window.endTime, false);
  // Candidates by end: those ending at or after the window's start.
  const endFrom = lowerBound(byEnd, endOf, window.startTime, true);
  const endCount = byEnd.length - endFrom;
  if (startCount <= endCount) return byStart.slice(0, startCount).filter((e) => endOf(e) >= window.startTime);
  return byEnd
    .slice(endFrom)
    .filter((e) => e.startTime <= window.endTime)
    .sort(byStartThenId);
}

// Each list's index, shared by the rows that draw it and the gestures that snap to it.
const shared = new WeakMap<readonly IndexedElement[], ElementIndex<IndexedElement>>();

/** The index of an element list, built once per list whoever asks first. */
export function sharedIndex<T extends IndexedElement>(elements: readonly T[]): ElementIndex<T> {
  let index = shared.get(elements) as ElementIndex<T> | undefined;
  if (!index) {
    index = indexElements(elements);
    shared.set(elements, index);
  }
  return index;
}

// Past this many retimed elements one sort is cheaper than moving each into place.
const REINSERT_LIMIT = 64;

/**
 * The index for a new element list: rebuilt when an element was added or
 * removed; otherwise the same order with each changed element swapped by id
 * (a text edit does not re-sort 5,000 cues) and each retimed one moved to its
 * new place (a drag's release does not either).
 */
export function reindexElements<T extends IndexedElement>(
  previous: { source: readonly T[]; index: ElementIndex<T> } | null,
  elements: readonly T[],
): { source: readonly T[]; index: ElementIndex<T> } {
  if (previous?.source === elements) return previous;
  const known = shared.get(elements) as ElementIndex<T> | undefined;
  if (known) return { source: elements, index: known };
  const index = previous ? updatedIndex(previous.source, previous.index, elements) : null;
  const result = index ?? indexElements(elements);
  shared.set(elements, result);
  return { source: elements, index: result };
}

/** The old index brought up to the new list, or null when elements were added, removed or reordered. */
function updatedIndex<T extends IndexedElement>(
  old: readonly T[],
  index: ElementIndex<T>,
  elements: readonly T[],
): ElementIndex<T> | null {
  if (old.length !== elements.length) return null;
  const changed = new Map<string, T>();
  const retimed = new Set<string>();
  for (let i = 0; i < elements.length; i++) {
    const a = old[i];
    const b = elements[i];
    if (a === b) continue;
    if (a.id !== b.id) return null;
    changed.set(b.id, b);
    if (a.startTime !== b.startTime || a.duration !== b.duration) retimed.add(b.id);
  }
  if (retimed.size > REINSERT_LIMIT) return null;
  const swap = (list: T[]) =>
    changed.size === 0 ? list : list.filter((e) => !retimed.has(e.id)).map((e) => changed.get(e.id) ?? e);
  const byStart = swap(index.byStart);
  const byEnd = swap(index.byEnd);
  for (const id of retimed) {
    const e = changed.get(id) as T;
    byStart.splice(sortedPlace(byStart, e, byStartThenId), 0, e);
    byEnd.splice(sortedPlace(byEnd, e, byEndThenStart), 0, e);
  }
  return { byStart, byEnd };
}

function sortedPlace<T>(list: T[], item: T, compare: (a: T, b: T) => number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (compare(list[mid], item) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
