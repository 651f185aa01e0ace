// The scrolled view of a timeline as state: its scroll position and size,
// read before the first paint (the first frame already shows the visible
// blocks) and refreshed in the next animation frame after a scroll or a resize.
import { useLayoutEffect, useState, type RefObject } from "react";

export interface ScrollView {
  scrollLeft: number;
  scrollTop: number;
  viewWidth: number;
  viewHeight: number;
}

const EMPTY: ScrollView = { scrollLeft: 0, scrollTop: 0, viewWidth: 0, viewHeight: 0 };

export function useScrollView(ref: RefObject<HTMLElement | null>): ScrollView {
  const [view, setView] = useState<ScrollView>(EMPTY);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    let frame: number | null = null;
    const read = () => {
      frame = null;
      const next = {
        scrollLeft: el.scrollLeft,
        scrollTop: el.scrollTop,
        viewWidth: el.clientWidth,
        viewHeight: el.clientHeight,
      };
      setView((v) =>
        v.scrollLeft === next.scrollLeft &&
        v.scrollTop === next.scrollTop &&
        v.viewWidth === next.viewWidth &&
        v.viewHeight === next.viewHeight
          ? v
          : next,
      );
    };
    const schedule = () => {
      frame ??= requestAnimationFrame(read);
    };
    read();
    el.addEventListener("scroll", schedule, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    observer?.observe(el);
    window.addEventListener("resize", schedule);
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      el.removeEventListener("scroll", schedule);
      observer?.disconnect();
      window.removeEventListener("resize", schedule);
    };
  }, [ref]);
  return view;
}
