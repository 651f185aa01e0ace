import { useSyncExternalStore } from "react";
import type { PlaybackManager, PlaybackMode } from "../../editor_core/playback/playback_manager";

export interface PlaybackModeView {
  mode: PlaybackMode;
  isPlaying: boolean;
  isScrubbing: boolean;
}

const VIEWS: Record<PlaybackMode, PlaybackModeView> = {
  paused: { mode: "paused", isPlaying: false, isScrubbing: false },
  playing: { mode: "playing", isPlaying: true, isScrubbing: false },
  scrubbing: { mode: "scrubbing", isPlaying: false, isScrubbing: true },
};

/** The playback mode; unlike the clock's ticks, only a change of mode re-renders. */
export function usePlaybackMode(playback: PlaybackManager): PlaybackModeView {
  return useSyncExternalStore(
    (onChange) => playback.onModeChange(onChange),
    () => VIEWS[playback.mode],
  );
}
