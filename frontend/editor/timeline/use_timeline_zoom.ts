// The zoom of one timeline: clamped to its limits, anchored at the playhead,
// driven by the wheel, and written to the project's saved view.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { TimelineViewPort } from "./view_port";
import { anchoredScroll, clampZoom, wheelOutcome } from "./zoom";

const SAVE_DELAY_MS = 300;

export interface TimelineZoom {
  zoomLevel: number;
  setZoomLevel(zoom: number | ((current: number) => number)): void;
  handleWheel(event: WheelEvent): void;
  /** Writes {zoom, scroll, playhead} to the project's view state now. */
  saveScrollPosition(): void;
}

export function useTimelineZoom({
  containerRef,
  minZoom,
  initialZoom,
  initialScrollLeft,
  initialPlayheadTime,
  tracksScrollRef,
  rulerScrollRef,
  port,
}: {
  containerRef: RefObject<HTMLElement | null>;
  minZoom: number;
  initialZoom?: number;
  initialScrollLeft?: number;
  initialPlayheadTime?: number;
  tracksScrollRef: RefObject<HTMLElement | null>;
  rulerScrollRef?: RefObject<HTMLElement | null> | null;
  port: TimelineViewPort;
}): TimelineZoom {
  const [zoomLevel, setZoomState] = useState(() =>
    initialZoom && initialZoom > 0 ? clampZoom(initialZoom, minZoom) : minZoom,
  );
  const zoomRef = useRef(zoomLevel);
  zoomRef.current = zoomLevel;
  const minRef = useRef(minZoom);
  minRef.current = minZoom;
  // The scroll and zoom recorded when a zoom change began.
  const recorded = useRef<{ scroll: number; zoom: number } | null>(null);

  const save = useCallback(() => {
    port.writeViewState({
      zoomLevel: zoomRef.current,
      scrollLeft: tracksScrollRef.current?.scrollLeft ?? 0,
      playheadTime: port.currentTime(),
    });
  }, [port, tracksScrollRef]);

  const setZoomLevel = useCallback(
    (zoom: number | ((current: number) => number)) => {
      const next = clampZoom(typeof zoom === "function" ? zoom(zoomRef.current) : zoom, minRef.current);
      if (next === zoomRef.current) return;
      recorded.current ??= { scroll: tracksScrollRef.current?.scrollLeft ?? 0, zoom: zoomRef.current };
      zoomRef.current = next;
      setZoomState(next);
    },
    [tracksScrollRef],
  );

  // A longer project or a narrower view raises the floor.
  useEffect(() => {
    if (minZoom > zoomRef.current) setZoomLevel(minZoom);
  }, [minZoom, setZoomLevel]);

  // After the content has its new width: keep the playhead in place, then save.
  useLayoutEffect(() => {
    const from = recorded.current;
    recorded.current = null;
    if (!from) return;
    const el = tracksScrollRef.current;
    if (el) {
      const scroll = anchoredScroll({
        playheadTime: port.currentTime(),
        oldZoom: from.zoom,
        newZoom: zoomLevel,
        minZoom: minRef.current,
        recordedScroll: from.scroll,
        scrollWidth: el.scrollWidth,
        viewWidth: el.clientWidth,
      });
      if (scroll !== null) {
        el.scrollLeft = scroll;
        if (rulerScrollRef?.current) rulerScrollRef.current.scrollLeft = scroll;
      }
    }
    save();
  }, [zoomLevel, port, save, tracksScrollRef, rulerScrollRef]);

  const handleWheel = useCallback(
    (event: WheelEvent) => {
      const el = tracksScrollRef.current;
      const view = { width: el?.clientWidth ?? 0, height: el?.clientHeight ?? 0 };
      const outcome = wheelOutcome(event, zoomRef.current, minRef.current, view);
      event.preventDefault();
      if (outcome.kind === "zoom") return setZoomLevel(outcome.zoom);
      if (el) {
        el.scrollLeft += outcome.dx;
        el.scrollTop += outcome.dy;
      }
      if (el && rulerScrollRef?.current) rulerScrollRef.current.scrollLeft = el.scrollLeft;
    },
    [setZoomLevel, tracksScrollRef, rulerScrollRef],
  );

  // The page itself never zooms under a Ctrl+wheel over the timeline.
  useEffect(() => {
    const onWheel = (event: WheelEvent) => {
      if (!(event.ctrlKey || event.metaKey)) return;
      const container = containerRef.current;
      if (container && event.target instanceof Node && container.contains(event.target)) event.preventDefault();
    };
    document.addEventListener("wheel", onWheel, { capture: true, passive: false });
    return () => document.removeEventListener("wheel", onWheel, { capture: true });
  }, [containerRef]);

  // Wheel over the tracks and the ruler: not passive, so it may cancel the default.
  useEffect(() => {
    const targets = [tracksScrollRef.current, rulerScrollRef?.current].filter((e): e is HTMLElement => !!e);
    for (const t of targets) t.addEventListener("wheel", handleWheel, { passive: false });
    return () => targets.forEach((t) => t.removeEventListener("wheel", handleWheel));
  }, [handleWheel, tracksScrollRef, rulerScrollRef]);

  // Scrolling saves the view 300 ms after it stops.
  useEffect(() => {
    const el = tracksScrollRef.current;
    if (!el) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onScroll = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(save, SAVE_DELAY_MS);
    };
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      el.removeEventListener("scroll", onScroll);
      if (timer) clearTimeout(timer);
    };
  }, [save, tracksScrollRef]);

  // The saved scroll once the content has a width; the saved playhead once.
  const restored = useRef(false);
  useEffect(() => {
    if (restored.current) return;
    restored.current = true;
    if (initialPlayheadTime !== undefined && initialPlayheadTime > 0) port.seek(initialPlayheadTime);
    if (!initialScrollLeft) return;
    let frame: number | null = null;
    let tries = 0;
    const apply = () => {
      const el = tracksScrollRef.current;
      if (el && el.scrollWidth > el.clientWidth) {
        el.scrollLeft = initialScrollLeft;
        if (rulerScrollRef?.current) rulerScrollRef.current.scrollLeft = initialScrollLeft;
      } else if (tries++ < 60) frame = requestAnimationFrame(apply);
    };
    apply();
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
    };
    // Applied once, on mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return { zoomLevel, setZoomLevel, handleWheel, saveScrollPosition: save };
}
