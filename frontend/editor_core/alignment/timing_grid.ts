import { newId } from "../ids";
import type { TextElement, TimelineTrack } from "../model";

export interface TimingSlot {
  templateElement: TextElement;
  startTime: number;
  duration: number;
}

const weightOf = (element: TextElement) => Math.max(1, [...(element.content ?? "").replace(/\s/gu, "")].length);

/** Slots per element when there are more slots than elements, by content weight. */
function allocateExtraSlots(elements: TextElement[], count: number): number[] {
  const n = elements.length;
  const extra = count - n;
  const weights = elements.map(weightOf);
  const sum = weights.reduce((a, b) => a + b, 0);
  const shares = sum > 0 ? weights.map((w) => w / sum) : weights.map(() => 1 / n);
  const raw = shares.map((s) => s * extra);
  const slots = raw.map((r) => 1 + Math.floor(r));
  let rest = extra - raw.reduce((a, r) => a + Math.floor(r), 0);
  // Largest fractional part first; a tie goes to the higher index.
  const order = raw
    .map((r, i) => ({ i, frac: r - Math.floor(r) }))
    .sort((a, b) => b.frac - a.frac || b.i - a.i)
    .map((x) => x.i);
  for (let k = 0; rest > 0; k = (k + 1) % n, rest--) slots[order[k]]++;
  return slots;
}

export function buildTimingGrid(elements: TextElement[], count: number): TimingSlot[] {
  const n = elements.length;
  if (n === 0 || count <= 0) return [];
  if (count === n) return elements.map((e) => ({ templateElement: e, startTime: e.startTime, duration: e.duration }));
  if (count < n) {
    const ratio = n / count;
    const slots: TimingSlot[] = [];
    for (let k = 0; k < count; k++) {
      const from = Math.floor(k * ratio);
      const to = k === count - 1 ? n - 1 : Math.floor((k + 1) * ratio) - 1;
      const first = elements[from];
      const last = elements[to];
      if (!first || !last) throw new Error(`buildTimingGrid: slot ${k} out of range for ${n} elements`);
      slots.push({
        templateElement: first,
        startTime: first.startTime,
        duration: last.startTime + last.duration - first.startTime,
      });
    }
    return slots;
  }
  const perElement = allocateExtraSlots(elements, count);
  const slots: TimingSlot[] = [];
  elements.forEach((element, i) => {
    const k = perElement[i];
    const step = element.duration / k;
    for (let j = 0; j < k; j++) {
      const duration = j === k - 1 ? element.duration - step * (k - 1) : step;
      slots.push({ templateElement: element, startTime: element.startTime + step * j, duration });
    }
  });
  return slots;
}

export function buildTranslationElements(
  groupElements: TextElement[],
  segments: string[],
  translationY: number,
): TextElement[] {
  const grid = buildTimingGrid(groupElements, segments.length);
  return segments.map((segment, k) => {
    const slot = grid[k] ?? grid[grid.length - 1];
    if (!slot) throw new Error("buildTranslationElements: timing grid exhausted with no slot");
    const t = slot.templateElement;
    const transform = t.transform ?? { scale: 1, position: { x: 0, y: 0 }, rotate: 0 };
    return {
      ...t,
      id: newId(),
      name: `Translation ${k + 1}`,
      content: segment,
      startTime: slot.startTime,
      duration: slot.duration,
      transform: { ...transform, position: { ...transform.position, y: translationY } },
    };
  });
}

export function buildSourceSplitElements(bucket: TextElement[], sourceSegments: string[]): TextElement[] {
  const grid = buildTimingGrid(bucket, sourceSegments.length);
  return sourceSegments.map((piece, k) => {
    const slot = grid[k] ?? grid[grid.length - 1];
    if (!slot) throw new Error("buildSourceSplitElements: timing grid exhausted with no slot");
    return { ...slot.templateElement, id: newId(), content: piece, startTime: slot.startTime, duration: slot.duration };
  });
}

/** The source and translation tracks' cues with one clause group's cues replaced, each sorted by start. */
export function replaceGroupCues(
  tracks: TimelineTrack[],
  sourceTrackId: string,
  translationTrackId: string | undefined,
  clauseGroupId: string,
  nextSource: TextElement[],
  nextTranslation: TextElement[],
): { source: TextElement[]; translation: TextElement[] } {
  const others = (trackId: string | undefined) =>
    (tracks.find((t) => t.id === trackId)?.elements ?? []).filter(
      (e) => (e as TextElement).clauseGroupId !== clauseGroupId,
    ) as TextElement[];
  const byStart = (a: TextElement, b: TextElement) => a.startTime - b.startTime;
  return {
    source: [...others(sourceTrackId), ...nextSource].sort(byStart),
    translation: [...others(translationTrackId), ...nextTranslation].sort(byStart),
  };
}
