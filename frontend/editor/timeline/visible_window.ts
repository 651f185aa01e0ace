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
const endOf = (e: IndexedElement) => e.startTime + e.duration;

export function indexElements<T extends IndexedElement>(elements: readonly T[]): ElementIndex<T> {
  const byStart = [...elements].sort(byStartThenId);
  const byEnd = [...elements].sort((a, b) => endOf(a) - endOf(b) || byStartThenId(a, b));
  return { byStart, byEnd };
}

/** The first index whose key is above (or at, with `inclusive`) the value. */
function lowerBound<T>(list: T[], key: (t: T) => number, value: number, inclusive: boolean): number {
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

/**
 * The index for a new element list: rebuilt when an element was added,
 * removed or retimed; otherwise the same order with each element swapped by id
 * (a text edit does not re-sort 5,000 cues).
 */
export function reindexElements<T extends IndexedElement>(
  previous: { source: readonly T[]; index: ElementIndex<T> } | null,
  elements: readonly T[],
): { source: readonly T[]; index: ElementIndex<T> } {
  if (previous?.source === elements) return previous;
  const old = previous?.source;
  const sameTiming =
    !!old &&
    old.length === elements.length &&
    old.every(
      (e, i) => e.id === elements[i].id && e.startTime === elements[i].startTime && e.duration === elements[i].duration,
    );
  if (!sameTiming || !previous) return { source: elements, index: indexElements(elements) };
  const byId = new Map(elements.map((e) => [e.id, e]));
  const swap = (list: T[]) => list.map((e) => byId.get(e.id) ?? e);
  return { source: elements, index: { byStart: swap(previous.index.byStart), byEnd: swap(previous.index.byEnd) } };
}
