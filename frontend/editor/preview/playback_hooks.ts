// Small hooks of the preview: the clock as a snapshot, and an element's measured size.
import { useEffect, useRef, useState, useSyncExternalStore, type RefObject } from "react";
import type { PlaybackManager, PlaybackMode } from "../../editor_core/playback/playback_manager";

export interface PlaybackSnapshot {
  currentTime: number;
  mode: PlaybackMode;
  isPlaying: boolean;
  isScrubbing: boolean;
}

/** Re-renders on every clock notification (the time display, the scrub bar). */
export function usePlaybackSnapshot(playback: PlaybackManager): PlaybackSnapshot {
  const last = useRef<PlaybackSnapshot | null>(null);
  return useSyncExternalStore(
    (onChange) => playback.subscribe(onChange),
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

export function useContainerSize(ref: RefObject<HTMLElement | null>): { width: number; height: number } {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      const { width, height } = entry.contentRect;
      setSize((s) => (s.width === width && s.height === height ? s : { width, height }));
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
