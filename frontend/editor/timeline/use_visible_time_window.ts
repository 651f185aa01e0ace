// The time window around the view that a timeline renders, kept while it has
// not really changed so that rows do not re-render on every scroll pixel.
import { useMemo, useRef, type RefObject } from "react";
import { useScrollView } from "./use_scroll_view";
import { sameWindow, visibleTimeWindow, type TimeWindow } from "./visible_window";

export function useVisibleTimeWindow({
  tracksScrollRef,
  zoomLevel,
}: {
  tracksScrollRef: RefObject<HTMLElement | null>;
  zoomLevel: number;
}): TimeWindow | null {
  const view = useScrollView(tracksScrollRef);
  const last = useRef<TimeWindow | null>(null);
  return useMemo(() => {
    if (view.viewWidth <= 0) return last.current;
    const next = visibleTimeWindow({ scrollLeft: view.scrollLeft, viewWidth: view.viewWidth, zoomLevel });
    if (!sameWindow(last.current, next)) last.current = next;
    return last.current;
  }, [view.scrollLeft, view.viewWidth, zoomLevel]);
}
