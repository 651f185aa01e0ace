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

  /**
   * Runs 100 animation frames 10 ms apart, presenting a video frame before
   * those `arrives` picks, and notes what each frame carried.
   */
  function session(arrives: (i: number) => boolean, due: (i: number) => boolean = () => false) {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0);
    const frames: { video: number; playhead: boolean; beside: boolean; own: boolean }[] = [];
    let current = { video: 0, playhead: false, beside: false, own: false };
    let i = 0;
    playback.subscribe(() => (current.playhead = true));
    playback.subscribeBesideVideo(() => (current.beside = true));
    playback.subscribeOwnFrame({ due: () => due(i), move: () => (current.own = true) });
    const presented: number[] = [];
    const drawnIn: number[] = [];
    for (; i < 100; i++) {
      if (arrives(i)) {
        const n = presented.push(i) - 1;
        playback.presentVideoFrame(() => {
          current.video++;
          drawnIn[n] = i;
          return true;
        });
      }
      current = { video: 0, playhead: false, beside: false, own: false };
      clock.frame(10);
      frames.push(current);
    }
    return { clock, playback, frames, presented, drawnIn };
  }

  it.each([
    ["every other frame", (i: number) => i % 2 === 0, 30],
    ["every third frame", (i: number) => i % 3 === 0, 30],
    // Faster than the animation frames can carry apart: the playhead waits 1/30 s at most.
    ["every frame", () => true, 40],
  ])(
    "with a video frame before %s, draws each in its own frame, one frame late at most, apart from the playhead",
    (_, arrives, gapAtMost) => {
      const { frames, presented, drawnIn, playback, clock } = session(arrives);
      expect(drawnIn.filter((at) => at !== undefined)).toHaveLength(presented.length);
      presented.forEach((at, n) => expect(drawnIn[n] - at).toBeLessThanOrEqual(1));
      expect(frames.filter((f) => f.video > 0 && f.playhead)).toEqual([]);
      // The playhead's moves, 10 ms apart at the least, lie this far apart at most.
      let since = 0;
      let widest = 0;
      for (const f of frames) {
        since += 10;
        if (!f.playhead) continue;
        widest = Math.max(widest, since);
        since = 0;
      }
      expect(widest).toBeLessThanOrEqual(gapAtMost);
      // The time moved last with the playhead or with the video beside it.
      expect(playback.currentTime).toBeGreaterThanOrEqual((clock.time - since) / 1000 - 1e-9);
      expect(playback.currentTime).toBeLessThanOrEqual(clock.time / 1000);
    },
  );

  it("moves a listener of its own frame only when due, in a frame with neither video nor playhead", () => {
    const due = new Set([10, 11, 40, 41, 42, 77]);
    const { frames, presented, drawnIn, playback } = session(
      (i) => i % 3 === 0,
      (i) => due.has(i),
    );
    const own = frames.flatMap((f, i) => (f.own ? [i] : []));
    expect(own).toEqual([...due]);
    for (const i of own) expect(frames[i]).toMatchObject({ video: 0, playhead: false, beside: false });
    presented.forEach((at, n) => expect(drawnIn[n] - at).toBeLessThanOrEqual(1));
    // Any change other than a tick reaches it at once.
    let moved = 0;
    playback.subscribeOwnFrame({ due: () => false, move: () => moved++ });
    playback.seek({ time: 5 });
    expect(moved).toBe(1);
  });

  it("moves the listeners beside the video with each video frame drawn, and with the ticks once none come", () => {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0);
    const start = clock.time;
    const beside: number[] = [];
    let apart = 0;
    playback.subscribeBesideVideo(() => beside.push(playback.currentTime));
    playback.subscribe(() => apart++);
    clock.time += 20;
    // Animation frames every 10 ms, a video frame arriving between every other two; after the
    // first tick (no video frame yet) they move only in frames that draw one.
    let drawn = 0;
    const moved: [boolean, boolean][] = [];
    for (let i = 0; i < 100; i++) {
      const before = [beside.length, drawn];
      if (i % 2 === 0) playback.presentVideoFrame(() => ++drawn > 0);
      clock.frame(10);
      moved.push([beside.length > before[0], drawn > before[1]]);
    }
    expect(drawn).toBe(50);
    expect(moved.slice(1).filter(([b, video]) => b && !video)).toEqual([]);
    expect(beside.length).toBeGreaterThanOrEqual(45);
    expect(apart).toBeGreaterThan(30);

    // The video stalls: after 1/30 s the ticks move them again, at the clock's time.
    clock.runFrames(5, 10);
    expect(beside.length).toBeGreaterThan(50);
    const behind = (clock.time - start) / 1000 - beside[beside.length - 1];
    expect(behind).toBeGreaterThanOrEqual(0);
    expect(behind).toBeLessThan(0.0125);

    // Any change other than a tick reaches them at once; paused, a frame is drawn at once and moves nothing.
    playback.seek({ time: 30 });
    expect(beside[beside.length - 1]).toBe(30);
    playback.presentVideoFrame(() => ++drawn > 0);
    playback.pause();
    expect(drawn).toBe(51);
    const paused = beside.length;
    playback.presentVideoFrame(() => ++drawn > 0);
    expect(drawn).toBe(52);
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
