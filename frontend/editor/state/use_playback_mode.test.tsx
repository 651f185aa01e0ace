import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PlaybackManager } from "../../editor_core/playback/playback_manager";
import { FakeFrameClock } from "../../editor_core/testing/fake_frame_clock";
import { usePlaybackMode } from "./use_playback_mode";

describe("usePlaybackMode", () => {
  it("re-renders on a change of mode, not on the clock's ticks", () => {
    const clock = new FakeFrameClock();
    const playback = new PlaybackManager(() => 10, clock);
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return usePlaybackMode(playback);
    });
    act(() => playback.play());
    expect(result.current).toEqual({ mode: "playing", isPlaying: true, isScrubbing: false });
    const before = renders;
    act(() => {
      for (let i = 0; i < 10; i++) clock.frame();
    });
    expect(playback.currentTime).toBeGreaterThan(0);
    expect(renders).toBe(before);
    act(() => playback.pause());
    expect(result.current.isPlaying).toBe(false);
  });
});
