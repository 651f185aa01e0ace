// Keeps the timeline's scrolled parts in step: the ruler, the tracks and the
// bookmark row horizontally, the tracks and the track labels vertically. Each
// direction is copied at most once per 16 ms, and a copied scroll does not echo back.
import { useEffect, type RefObject } from "react";

type Ref = RefObject<HTMLElement | null> | null | undefined;
const THROTTLE_MS = 16;

function syncGroup(elements: HTMLElement[], axis: "scrollLeft" | "scrollTop"): () => void {
  if (elements.length < 2) return () => {};
  const echoes = new Map<HTMLElement, number>();
  const offs: (() => void)[] = [];
  for (const source of elements) {
    let last = 0;
    let pending: ReturnType<typeof setTimeout> | null = null;
    const copy = () => {
      pending = null;
      last = performance.now();
      for (const target of elements) {
        if (target === source || target[axis] === source[axis]) continue;
        echoes.set(target, source[axis]);
        target[axis] = source[axis];
      }
    };
    const onScroll = () => {
      const echo = echoes.get(source);
      if (echo !== undefined) {
        echoes.delete(source);
        if (Math.abs(echo - source[axis]) < 1) return;
      }
      const wait = THROTTLE_MS - (performance.now() - last);
      if (wait <= 0) copy();
      else pending ??= setTimeout(copy, wait);
    };
    source.addEventListener("scroll", onScroll, { passive: true });
    offs.push(() => {
      source.removeEventListener("scroll", onScroll);
      if (pending) clearTimeout(pending);
    });
  }
  return () => offs.forEach((off) => off());
}

export function useScrollSync({
  tracksScrollRef,
  rulerScrollRef,
  trackLabelsScrollRef,
  bookmarksScrollRef,
}: {
  tracksScrollRef: Ref;
  rulerScrollRef?: Ref;
  trackLabelsScrollRef?: Ref;
  bookmarksScrollRef?: Ref;
}): void {
  useEffect(() => {
    const present = (refs: Ref[]) => refs.map((r) => r?.current).filter((e): e is HTMLElement => !!e);
    const offH = syncGroup(present([rulerScrollRef, tracksScrollRef, bookmarksScrollRef]), "scrollLeft");
    const offV = syncGroup(present([tracksScrollRef, trackLabelsScrollRef]), "scrollTop");
    return () => {
      offH();
      offV();
    };
  }, [tracksScrollRef, rulerScrollRef, trackLabelsScrollRef, bookmarksScrollRef]);
}
