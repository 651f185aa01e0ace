// Small hooks of the preview: the clock as a snapshot, and an element's measured size.
import { useLayoutEffect, useRef, useState, useSyncExternalStore, type RefObject } from "react";
import type { PlaybackManager, PlaybackMode } from "../../editor_core/playback/playback_manager";

export interface PlaybackSnapshot {
  currentTime: number;
  mode: PlaybackMode;
  isPlaying: boolean;
  isScrubbing: boolean;
}

/** Re-renders on every clock notification, moving with the video frames while they come (the time display). */
export function usePlaybackSnapshot(playback: PlaybackManager): PlaybackSnapshot {
  const last = useRef<PlaybackSnapshot | null>(null);
  return useSyncExternalStore(
    (onChange) => playback.subscribeBesideVideo(onChange),
    () => {
      const prev = last.current;
      const { currentTime, mode, isScrubbing } = playback;
      if (prev && prev.currentTime === currentTime && prev.mode === mode && prev.isScrubbing === isScrubbing)
        return prev;
      last.current = { currentTime, mode, isPlaying: mode === "playing", isScrubbing };
      return last.current;
    },
  );
}

/** The content box as the resize observer reports it: the border box less borders and padding. */
function contentBox(el: HTMLElement): { width: number; height: number } {
  const rect = el.getBoundingClientRect();
  const style = getComputedStyle(el);
  const px = (...names: string[]) => names.reduce((sum, n) => sum + (parseFloat(style.getPropertyValue(n)) || 0), 0);
  return {
    width: Math.max(0, rect.width - px("padding-left", "padding-right", "border-left-width", "border-right-width")),
    height: Math.max(0, rect.height - px("padding-top", "padding-bottom", "border-top-width", "border-bottom-width")),
  };
}

/**
 * An element's content size, read before the first paint (so the first frame
 * is drawn at its size, not redrawn once the observer reports) and followed
 * by a resize observer.
 */
export function useContainerSize(ref: RefObject<HTMLElement | null>): { width: number; height: number } {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const first = contentBox(el);
    setSize((s) => (s.width === first.width && s.height === first.height ? s : first));
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      setSize((s) => (s.width === width && s.height === height ? s : { width, height }));
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
