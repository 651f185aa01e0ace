// The cue under the playhead, and the list scrolling to it while playing
// unless the user scrolled in the last 3 s.
import type { Virtualizer } from "@tanstack/react-virtual";
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type RefObject } from "react";
import type { EditorCore } from "../../editor_core/editor_core";

export const USER_SCROLL_HOLD_MS = 3000;

/**
 * The active cue's id, held outside React: a change re-renders only the rows
 * it activates or leaves, never the list.
 */
export class ActiveCue {
  private id: string | null = null;
  private listeners = new Set<() => void>();

  get(): string | null {
    return this.id;
  }

  set(id: string | null): void {
    if (id === this.id) return;
    this.id = id;
    for (const listener of [...this.listeners]) listener();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }
}

/** Whether one cue is the active one; re-renders only when that answer changes. */
export function useIsActive(active: ActiveCue, cueId: string): boolean {
  return useSyncExternalStore(
    (onChange) => active.subscribe(onChange),
    () => active.get() === cueId,
  );
}

/** The active cue of the listed tracks, kept in step with the playhead and the cues. */
export function useActiveCue(core: EditorCore, trackIds: string[]): ActiveCue {
  const active = useMemo(() => new ActiveCue(), []);
  useEffect(() => {
    const current = () => core.subtitle.getActiveAt({ trackIds, time: core.playback.getSubtitleTime() })?.id ?? null;
    const update = () => active.set(current());
    update();
    // While playing, the row (and the scroll that follows it) moves in a
    // display of its own, apart from the video and the playhead.
    const offPlayback = core.playback.subscribeOwnFrame({ due: () => current() !== active.get(), move: update });
    const offSeek = core.playback.onSeek(update);
    const offCues = core.subtitle.subscribe({ kinds: ["structural", "timing-edit"] }, update);
    return () => {
      offPlayback();
      offSeek();
      offCues();
    };
  }, [core, trackIds, active]);
  return active;
}

/**
 * Follows the active row while playing; returns the handler that notes a user
 * scroll. `indexOf` gives a cue's place in the list as shown.
 */
export function useFollowPlayback(
  core: EditorCore,
  virtualizer: Virtualizer<HTMLDivElement, Element>,
  scrollRef: RefObject<HTMLDivElement | null>,
  active: ActiveCue,
  indexOf: (cueId: string) => number,
): () => void {
  const lastUserScroll = useRef(-Infinity);
  const [playing, setPlaying] = useState(core.playback.isPlaying());
  useEffect(() => core.playback.onModeChange(() => setPlaying(core.playback.isPlaying())), [core]);
  useEffect(() => {
    if (!playing) return;
    const follow = () => {
      const id = active.get();
      const index = id === null ? -1 : indexOf(id);
      if (index < 0) return;
      if (performance.now() - lastUserScroll.current < USER_SCROLL_HOLD_MS) return;
      const view = scrollRef.current;
      const row = view?.querySelector<HTMLElement>(`[data-row-index="${index}"]`);
      if (view && row && view.clientHeight > 0) {
        const start = virtualizer.measurementsCache[index]?.start ?? 0;
        const end = start + row.offsetHeight;
        if (start >= view.scrollTop && end <= view.scrollTop + view.clientHeight) return;
      }
      virtualizer.scrollToIndex(index, { align: "center", behavior: "smooth" });
    };
    follow();
    return active.subscribe(follow);
  }, [playing, active, indexOf, virtualizer, scrollRef]);
  return useCallback(() => {
    lastUserScroll.current = performance.now();
  }, []);
}
