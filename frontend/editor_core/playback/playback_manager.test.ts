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
   * those `arrives` picks, and notes what each display carried: what changed
   * since the last display, which follows each frame's callbacks.
   */
  function session(arrives: (i: number) => boolean, own?: { due(i: number): boolean; move(): void }) {
    const { clock, playback } = playing();
    playback.play();
    playback.anchorClock(0);
    const displays: { video: number; playhead: boolean; beside: boolean; own: boolean }[] = [];
    let current = { video: 0, playhead: false, beside: false, own: false };
    let i = 0;
    playback.subscribe(() => (current.playhead = true));
    playback.subscribeBesideVideo(() => (current.beside = true));
    playback.subscribeOwnFrame({
      due: () => own?.due(i) ?? false,
      move: () => {
        current.own = true;
        own?.move();
      },
    });
    const presented: number[] = [];
    const shownIn: number[] = [];
    for (; i < 100; i++) {
      if (arrives(i)) {
        const n = presented.push(i) - 1;
        playback.presentVideoFrame(() => {
          current.video++;
          shownIn[n] = displays.length;
          return true;
        });
      }
      clock.requestFrame(() => {
        displays.push(current);
        current = { video: 0, playhead: false, beside: false, own: false };
      });
      clock.frame(10);
    }
    return { clock, playback, displays, presented, shownIn };
  }

  it.each([
    ["every other frame", (i: number) => i % 2 === 0, 30],
    ["every third frame", (i: number) => i % 3 === 0, 30],
    // Faster than the displays can carry apart: the playhead still moves within 1/30 s.
    ["every frame", () => true, 30],
  ])(
    "with a video frame before %s, shows each at once or one display late, never with the playhead",
    (_, arrives, gapAtMost) => {
      const { displays, presented, shownIn, playback, clock } = session(arrives);
      expect(shownIn.filter((at) => at !== undefined)).toHaveLength(presented.length);
      presented.forEach((at, n) => expect(shownIn[n] - at).toBeLessThanOrEqual(1));
      expect(displays.filter((d) => d.video > 0 && d.playhead)).toEqual([]);
      // The playhead's moves, 10 ms apart at the least, lie this far apart at most.
      let since = 0;
      let widest = 0;
      for (const d of displays) {
        since += 10;
        if (!d.playhead) continue;
        widest = Math.max(widest, since);
        since = 0;
      }
      expect(widest).toBeLessThanOrEqual(gapAtMost);
      // The time moved last with the playhead or with the video beside it.
      expect(playback.currentTime).toBeGreaterThanOrEqual((clock.time - since) / 1000 - 1e-9);
      expect(playback.currentTime).toBeLessThanOrEqual(clock.time / 1000);
    },
  );

  it("moves a listener of its own frame only when due, in a display with neither video nor playhead", () => {
    // A change comes due in these frames and stays due until moved.
    const changes = [10, 40, 77];
    let wanted = 0;
    let moves = 0;
    const { displays, presented, shownIn, playback } = session((i) => i % 2 === 0, {
      due: (i) => (wanted = Math.max(wanted, changes.filter((at) => at <= i).length)) > moves,
      move: () => moves++,
    });
    const own = displays.flatMap((d, i) => (d.own ? [i] : []));
    expect(own).toHaveLength(3);
    own.forEach((at, n) => expect(at - changes[n]).toBeLessThanOrEqual(2));
    for (const i of own) expect(displays[i]).toMatchObject({ video: 0, playhead: false, beside: false });
    presented.forEach((at, n) => expect(shownIn[n] - at).toBeLessThanOrEqual(1));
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
