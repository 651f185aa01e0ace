import { describe, expect, it } from "vitest";
import { FakeFrameClock } from "../testing/fake_frame_clock";
import { PlaybackManager } from "./playback_manager";

function playing(duration = 60) {
  const clock = new FakeFrameClock();
  const playback = new PlaybackManager(() => duration, clock);
  return { clock, playback };
}

describe("PlaybackManager", () => {
  it("holds the clock after a seek until the player confirms, at most 5000 ms", () => {
    const { clock, playback } = playing();
    playback.play();
    clock.runFrames(60);
    expect(playback.currentTime).toBeCloseTo(1, 3);
    playback.seek({ time: 10 });
    clock.runFrames(120);
    expect(playback.currentTime).toBe(10);
    playback.anchorClock(10.2);
    expect(playback.currentTime).toBe(10.2);
    clock.runFrames(60);
    expect(playback.currentTime).toBeCloseTo(11.2, 3);

    playback.seek({ time: 20 });
    clock.runFrames(299, 1000 / 60);
    expect(playback.currentTime).toBe(20);
    clock.runFrames(2);
    expect(playback.currentTime).toBeGreaterThan(20);
    expect(playback.currentTime).toBeLessThan(20.05);
  });

  it("works a 0.3 s drift off to under 1 % in 90 frames and snaps 0.6 s at once", () => {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0); // ends the wait of the seek-free start
    clock.frame();
    const own = playback.currentTime;
    playback.anchorClock(own + 0.3);
    const start = clock.time;
    clock.runFrames(90);
    const expected = (clock.time - start) / 1000 + own + 0.3;
    expect(Math.abs(expected - playback.currentTime)).toBeLessThan(0.003);
    playback.anchorClock(playback.currentTime + 0.6);
    expect(playback.currentTime).toBeCloseTo(expected + 0.6, 2);
  });

  it.each([
    // Animation frames at the screen's 60 Hz: a tick each.
    [1000 / 60, 60],
    // Faster frames (a web view painting without compositing): no more ticks than the screen shows.
    [8, 62],
    [10, 50],
  ])("with animation frames every %f ms, notifies %i times in a second", (every, expected) => {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0);
    let ticks = 0;
    playback.subscribe(() => ticks++);
    clock.runFrames(Math.round(1000 / every), every);
    expect(Math.abs(ticks - expected)).toBeLessThanOrEqual(1);
  });

  it.each([
    // A video frame before every other animation frame, the ones a tick each 12.5 ms would take:
    // the listeners move in the others only.
    ["every other frame", (i: number) => i > 0 && i % 2 === 0, 0, 30],
    // A video frame before every frame: moved anyway once the last move is 1/30 s ago.
    ["every frame", () => true, 25, 40],
  ])("with a video frame painted before %s, notifies in frames without one", (_, paints, mergedAtMost, gapAtMost) => {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0);
    let notes = 0;
    playback.subscribe(() => notes++);
    let merged = 0;
    let last = clock.time;
    let widest = 0;
    for (let i = 0; i < 100; i++) {
      const video = paints(i);
      if (video) playback.videoFramePainted();
      const before = notes;
      clock.frame(10);
      if (notes === before) continue;
      if (video) merged++;
      widest = Math.max(widest, clock.time - last);
      last = clock.time;
    }
    expect(merged).toBeLessThanOrEqual(mergedAtMost);
    expect(widest).toBeLessThanOrEqual(gapAtMost);
    expect(playback.currentTime).toBeCloseTo(clock.time / 1000 - (clock.time - last) / 1000, 3);
  });

  it("moves the listeners beside the video with each video frame painted, and with the ticks once none come", () => {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0);
    const start = clock.time;
    const beside: number[] = [];
    let apart = 0;
    playback.subscribeBesideVideo(() => beside.push(playback.currentTime));
    playback.subscribe(() => apart++);
    clock.time += 20;
    // Animation frames every 10 ms, a video frame painted between every other two.
    let inTicks = 0;
    for (let i = 0; i < 100; i++) {
      if (i % 2 === 0) {
        clock.time += 2;
        const before = beside.length;
        playback.videoFramePainted();
        expect(beside.length).toBe(before + 1);
        expect(beside[beside.length - 1]).toBeCloseTo((clock.time - start) / 1000, 6);
      }
      const before = beside.length;
      clock.frame(8);
      inTicks += beside.length - before;
    }
    expect(inTicks).toBe(0);
    expect(apart).toBeGreaterThan(30);

    // The video stalls: after 1/30 s the ticks move them again, at the clock's time.
    clock.runFrames(5, 10);
    expect(beside.length).toBeGreaterThan(50);
    const behind = (clock.time - start) / 1000 - beside[beside.length - 1];
    expect(behind).toBeGreaterThanOrEqual(0);
    expect(behind).toBeLessThan(0.0125);

    // Any change other than a tick reaches them at once; paused, a painted frame moves nothing.
    playback.seek({ time: 30 });
    expect(beside[beside.length - 1]).toBe(30);
    playback.pause();
    const paused = beside.length;
    playback.videoFramePainted();
    clock.runFrames(10);
    expect(beside.length).toBe(paused);
  });

  it("ends at the duration, and play at the end starts from 0", () => {
    const { clock, playback } = playing(1);
    const seeks: number[] = [];
    playback.onSeek((t) => seeks.push(t));
    playback.play();
    clock.runFrames(70);
    expect(playback.isEnded).toBe(true);
    expect(playback.mode).toBe("paused");
    expect(playback.currentTime).toBe(1);
    expect(seeks).toEqual([1]);
    playback.play();
    expect(playback.currentTime).toBe(0);
    expect(playback.mode).toBe("playing");
  });

  it("blocks play with a reason and pauses when one arrives", () => {
    const { playback } = playing();
    playback.play();
    playback.setPrimaryPlaybackBlockReason("Video playback is preparing. Wait for the video to finish loading.");
    expect(playback.mode).toBe("paused");
    playback.play();
    expect(playback.mode).toBe("paused");
  });

  it("restores the last non-zero volume on unmute and clamps the subtitle scale", () => {
    const { playback } = playing();
    playback.setVolume({ volume: 0.4 });
    playback.setVolume({ volume: 0 });
    expect(playback.muted).toBe(true);
    playback.unmute();
    expect(playback.volume).toBe(0.4);
    playback.setSubtitleScale(1.5);
    expect(playback.subtitleScale).toBe(1.02);
    playback.setSubtitleScale(-1);
    expect(playback.subtitleScale).toBe(1);
    playback.setSubtitleOffsetMs(500);
    playback.seek({ time: 10, fromInternal: true });
    expect(playback.getSubtitleTime()).toBeCloseTo(9.5, 9);
  });
});
