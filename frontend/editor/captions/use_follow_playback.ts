// The cue under the playhead, and the list scrolling to it while playing
// unless the user scrolled in the last 3 s.
import type { Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { EditorCore } from "../../editor_core/editor_core";

export const USER_SCROLL_HOLD_MS = 3000;

export function useActiveCue(core: EditorCore, trackIds: string[]): string | null {
  const [active, setActive] = useState<string | null>(null);
  useEffect(() => {
    const update = () => {
      const cue = core.subtitle.getActiveAt({ trackIds, time: core.playback.getSubtitleTime() });
      setActive(cue?.id ?? null);
    };
    update();
    const offPlayback = core.playback.subscribe(update);
    const offSeek = core.playback.onSeek(update);
    const offCues = core.subtitle.subscribe({ kinds: ["structural", "timing-edit"] }, update);
    return () => {
      offPlayback();
      offSeek();
      offCues();
    };
  }, [core, trackIds]);
  return active;
}

/** Follows the active row while playing; returns the handler that notes a user scroll. */
export function useFollowPlayback(
  core: EditorCore,
  virtualizer: Virtualizer<HTMLDivElement, Element>,
  scrollRef: RefObject<HTMLDivElement | null>,
  activeIndex: number,
): () => void {
  const lastUserScroll = useRef(-Infinity);
  const [playing, setPlaying] = useState(core.playback.isPlaying());
  useEffect(() => core.playback.onModeChange(() => setPlaying(core.playback.isPlaying())), [core]);
  useEffect(() => {
    if (!playing || activeIndex < 0) return;
    if (performance.now() - lastUserScroll.current < USER_SCROLL_HOLD_MS) return;
    const view = scrollRef.current;
    const row = view?.querySelector<HTMLElement>(`[data-row-index="${activeIndex}"]`);
    if (view && row && view.clientHeight > 0) {
      const start = virtualizer.measurementsCache[activeIndex]?.start ?? 0;
      const end = start + row.offsetHeight;
      if (start >= view.scrollTop && end <= view.scrollTop + view.clientHeight) return;
    }
    virtualizer.scrollToIndex(activeIndex, { align: "center", behavior: "smooth" });
  }, [playing, activeIndex, virtualizer, scrollRef]);
  return useCallback(() => {
    lastUserScroll.current = performance.now();
  }, []);
}
