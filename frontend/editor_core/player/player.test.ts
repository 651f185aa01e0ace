import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NativePort } from "../native_port";
import { PlaybackManager } from "../playback/playback_manager";
import { FakeFrameClock } from "../testing/fake_frame_clock";
import { settle } from "../testing/fixtures";
import { MpvCommandAdapter } from "./mpv_command_adapter";
import { MpvFramePainter } from "./mpv_frame_painter";
import { MpvPlaybackController, subtitleScaleFor } from "./mpv_playback_controller";
import { PrimaryVideoSession } from "./primary_video_session";
import { canvasBitmapSize, halfSize, mpvTimeForTimeline, playbackRenderSize, renderSizeWithin } from "./render_sizes";
import { normalizePlayerError } from "./player_error";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A scripted player: commands are recorded, events are emitted by the test. */
function scriptedPlayer(
  options: {
    seekDelayMs?: number;
    loads?: boolean;
    meta?: unknown;
    restartAfterSeekMs?: number;
    loadRestartMs?: number;
    initDelayMs?: number;
    /** The load's events reach the page before the command's reply (its main thread was busy). */
    loadEventsFirst?: boolean;
    /**
     * Like the real player: a seek's frame is offered (render-update) after 5 ms and
     * held, with the restart, until the page renders a frame, or 200 ms.
     */
    holdsFrames?: boolean;
  } = {},
) {
  const calls: [string, Record<string, unknown>][] = [];
  const renders: number[] = [];
  const taken: number[] = [];
  let held: (() => void) | null = null;
  const listeners = new Map<string, Set<(e: { payload: unknown }) => void>>();
  const emit = (event: string, payload: unknown = null) => listeners.get(event)?.forEach((l) => l({ payload }));
  const hold = () => {
    const restart = setTimeout(() => release(), 200);
    const release = () => {
      clearTimeout(restart);
      held = null;
      emit("mpv:playback-restart");
    };
    setTimeout(() => {
      held = release;
      emit("mpv:render-update");
    }, 5);
  };
  const port: NativePort = {
    invoke: (async <T>(command: string, args: Record<string, unknown> = {}) => {
      // Frames taken only to let the player go on are counted apart from the commands.
      if (command === "mpv_render_frame" && args.width === 2 && args.height === 2) {
        taken.push(Date.now());
        held?.();
        return null as T;
      }
      calls.push([command, args]);
      if (command === "mpv_init" && options.initDelayMs) await new Promise((r) => setTimeout(r, options.initDelayMs));
      if (command === "mpv_seek" && options.seekDelayMs) await new Promise((r) => setTimeout(r, options.seekDelayMs));
      // Like the player: loaded, then the load's own restart a little later.
      if (command === "mpv_load_file" && options.loadEventsFirst) {
        emit("mpv:file-loaded");
        emit("mpv:playback-restart");
      } else if (command === "mpv_load_file" && options.loads !== false) {
        setTimeout(() => emit("mpv:file-loaded"), 10);
        if (options.holdsFrames) setTimeout(hold, 5);
        else setTimeout(() => emit("mpv:playback-restart"), options.loadRestartMs ?? 15);
      }
      if (command === "mpv_seek" && options.restartAfterSeekMs)
        setTimeout(() => emit("mpv:playback-restart"), options.restartAfterSeekMs);
      if (command === "mpv_seek" && options.holdsFrames) hold();
      if (command === "mpv_render_frame") renders.push(Date.now());
      if (command === "get_canonical_audio_meta") {
        if (!options.meta) throw "Canonical audio sidecar not found";
        return options.meta as T;
      }
      if (command === "mpv_get_time_pos") return 4.2 as T;
      return null as T;
    }) as NativePort["invoke"],
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler as never);
      listeners.set(event, set);
      return () => set.delete(handler as never);
    },
  };
  const adapter = new MpvCommandAdapter(port, () => ({ getContext: () => null }));
  const controller = new MpvPlaybackController(adapter, port);
  return { calls, emit, port, adapter, controller, renders, taken };
}

/** A session whose load of a 60 s clip has finished, on the scripted player. */
async function readySession(player = scriptedPlayer()) {
  const playback = new PlaybackManager(() => 60, new FakeFrameClock());
  const session = new PrimaryVideoSession(player.controller, () => []);
  const state = session.load({ filePath: "/v.mp4", tracks: [], playback });
  await vi.advanceTimersByTimeAsync(20);
  expect((await state).status).toBe("ready");
  return { ...player, playback, session };
}

describe("render sizes", () => {
  it("caps a 3840 × 2160 canvas for stills, scrubbing and playback", () => {
    expect(renderSizeWithin(3840, 2160)).toEqual({ width: 1920, height: 1080 });
    const half = halfSize({ width: 3840, height: 2160 });
    expect(renderSizeWithin(half.width, half.height)).toEqual({ width: 1920, height: 1080 });
    expect(playbackRenderSize(3840, 2160)).toEqual({ width: 1280, height: 720 });
    expect(canvasBitmapSize({ width: 1920, height: 1080 }, 2, { width: 1280, height: 720 })).toEqual({
      width: 1280,
      height: 720,
    });
    expect(canvasBitmapSize({ width: 0, height: 10 }, 2, { width: 1280, height: 720 })).toEqual({
      width: 2,
      height: 2,
    });
    expect(renderSizeWithin(1, 4000)).toEqual({ width: 2, height: 1080 });
  });

  it("maps timeline time into the clip only", () => {
    const video = { sourcePath: "/v.mp4", startTime: 2, duration: 5, trimStart: 1 };
    expect(mpvTimeForTimeline(video, 1.9)).toBeNull();
    expect(mpvTimeForTimeline(video, 3)).toBe(2);
    expect(mpvTimeForTimeline(video, 7.1)).toBeNull();
    expect(mpvTimeForTimeline({ ...video, sourcePath: undefined }, 3)).toBeNull();
  });

  it.each([
    [60000, 60030, 60000 / 60030],
    [60000, 60015, 1],
    [60000, 0, 1],
  ])("scale of wav %i ms against player %i ms", (d, f, scale) => {
    expect(subtitleScaleFor(d, f)).toBe(scale);
  });
  it("formats the 60,030 ms scale to six places", () => {
    expect(subtitleScaleFor(60000, 60030).toFixed(6)).toBe("0.999500");
  });

  it.each([
    ["Boom", { code: "backend_error", message: "Boom" }],
    [
      { code: "invalid_seek_time", message: "bad" },
      { code: "invalid_seek_time", message: "bad" },
    ],
    [new Error("x"), { code: "frontend_error", message: "x" }],
    [42, { code: "unknown_error", message: "42" }],
  ])("normalises %o", (error, expected) => {
    expect(normalizePlayerError(error)).toEqual(expected);
  });
});

describe("MpvPlaybackController", () => {
  it("sends at most two seeks for ten scrub positions", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { calls, controller } = scriptedPlayer({ seekDelayMs: 50 });
    const drains = Array.from({ length: 10 }, (_, i) => controller.scheduleSeek(i));
    await vi.advanceTimersByTimeAsync(200);
    await Promise.all(drains);
    const seeks = calls.filter(([c]) => c === "mpv_seek").map(([, a]) => a.time);
    expect(seeks).toEqual([9]);
    // With one in flight, a burst adds only its latest.
    const first = controller.scheduleSeek(1);
    await vi.advanceTimersByTimeAsync(10);
    for (let i = 2; i <= 10; i++) void controller.scheduleSeek(i);
    await vi.advanceTimersByTimeAsync(200);
    await first;
    expect(calls.filter(([c]) => c === "mpv_seek").map(([, a]) => a.time)).toEqual([9, 1, 10]);
  });

  it("keeps the queue going after a failed call", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { controller } = scriptedPlayer();
    const failing = controller.enqueue("bad", async () => {
      throw { code: "not_initialized", message: "Player is not initialized" };
    });
    await expect(failing).rejects.toEqual({ code: "not_initialized", message: "Player is not initialized" });
    await expect(controller.enqueue("good", async () => 7)).resolves.toBe(7);
    expect(warn).toHaveBeenCalledWith("[mpv] bad failed", {
      code: "not_initialized",
      message: "Player is not initialized",
    });
  });

  it("loads the primary video, applies the canonical offset and scale, and logs the sync line", async () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const { calls, emit, controller } = scriptedPlayer({
      meta: { durationMs: 60000, syncOffsetMs: 120, sampleRate: 16000, channels: 1 },
    });
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    const loading = controller.loadPrimaryVideo({
      filePath: "/v.mp4",
      projectId: "p",
      mediaId: "m",
      tracks: [],
      playback,
    });
    await vi.advanceTimersByTimeAsync(20);
    const result = await loading;
    expect(result.ready).toBe(true);
    emit("mpv:duration", 60.03);
    await settle();
    expect(playback.subtitleOffsetMs).toBe(120);
    expect(playback.subtitleScale).toBeCloseTo(0.9995, 6);
    expect(info).toHaveBeenCalledWith("[sync] wav=60.000s mpv=60.030s diff=-30.0ms offset=120.0ms scale=0.999500");
    // Opened paused: the player never plays on before the clock asks it to.
    expect(calls.map(([c]) => c).slice(0, 5)).toEqual([
      "mpv_init",
      "mpv_pause",
      "mpv_load_file",
      "mpv_set_volume",
      "get_canonical_audio_meta",
    ]);
    // A position report while paused moves the clock without echoing a seek.
    emit("mpv:time-pos", 3);
    expect(playback.currentTime).toBe(3);
  });

  it("renders a seek right after the load only once that seek restarted, not on the load's restart", async () => {
    const { controller, renders } = scriptedPlayer({ restartAfterSeekMs: 100, loadRestartMs: 60 });
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    let ready = false;
    const loading = controller.loadPrimaryVideo({ filePath: "/v.mp4", tracks: [], playback });
    void loading.then(() => (ready = true));
    await vi.advanceTimersByTimeAsync(20);
    if (!ready) await vi.advanceTimersByTimeAsync(60);
    expect((await loading).ready).toBe(true);
    const seekAt = Date.now();
    const canvas = { width: 4, height: 2, getContext: () => null };
    const painting = controller.seekAndRenderFrame({ time: 4, width: 4, height: 2, canvas }).catch(() => false);
    await vi.advanceTimersByTimeAsync(200);
    await painting;
    expect(renders).toHaveLength(1);
    expect(renders[0] - seekAt).toBeGreaterThanOrEqual(100);
  });

  it("takes the frames the player offers while it opens and after a paused seek, so neither waits its 200 ms", async () => {
    const { controller, renders, taken } = await readySession(scriptedPlayer({ holdsFrames: true }));
    const seekAt = Date.now();
    const canvas = { width: 4, height: 2, getContext: () => null };
    const painting = controller.seekAndRenderFrame({ time: 4, width: 4, height: 2, canvas }).catch(() => false);
    await vi.advanceTimersByTimeAsync(300);
    await painting;
    expect(taken.length).toBeGreaterThan(0);
    expect(renders).toHaveLength(1);
    expect(renders[0] - seekAt).toBeLessThan(50);
  });

  it("is ready at once when the load's restart came before the command's reply", async () => {
    const { controller } = scriptedPlayer({ loadEventsFirst: true });
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    let ready = false;
    void controller.loadPrimaryVideo({ filePath: "/v.mp4", tracks: [], playback }).then((r) => (ready = r.ready));
    await vi.advanceTimersByTimeAsync(50);
    expect(ready).toBe(true);
  });

  it("fails a load that never reports loaded after 10 s with the error state", async () => {
    const { controller, calls } = scriptedPlayer({ loads: false });
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    const session = new PrimaryVideoSession(controller, () => []);
    const state = session.load({ filePath: "/v.mp4", tracks: [], playback });
    await vi.advanceTimersByTimeAsync(9_999);
    expect(playback.primaryPlaybackBlockReason).toBe(
      "Video playback is preparing. Wait for the video to finish loading.",
    );
    await vi.advanceTimersByTimeAsync(1);
    expect(await state).toEqual({ status: "error", requiresMpv: true, errorMessage: "mpv file load timeout" });
    expect(playback.primaryPlaybackBlockReason).toBe("Video playback is unavailable: mpv file load timeout");
    expect(calls.map(([c]) => c)).toContain("mpv_destroy");
  });

  it("silences the player while the original sound is muted, from the load on", async () => {
    const { controller, calls } = scriptedPlayer();
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    let muteOriginal = true;
    const session = new PrimaryVideoSession(
      controller,
      () => [],
      () => muteOriginal,
    );
    const state = session.load({ filePath: "/v.mp4", tracks: [], playback });
    await vi.advanceTimersByTimeAsync(20);
    expect((await state).status).toBe("ready");
    const volumes = () => calls.filter(([c]) => c === "mpv_set_volume").map(([, a]) => a.volume);
    expect(volumes()).toEqual([0]);
    muteOriginal = false;
    await session.syncVolume(playback);
    expect(volumes()).toEqual([0, 100]);
  });

  it("follows the clock: play seeks and plays, pause reads the position back", async () => {
    const { calls, emit, playback } = await readySession();
    calls.length = 0;
    playback.seek({ time: 2 });
    playback.play();
    await vi.advanceTimersByTimeAsync(0);
    emit("mpv:playback-restart");
    playback.pause();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.map(([c, a]) => (c === "mpv_seek" ? `seek ${a.time}` : c))).toEqual([
      "seek 2",
      "seek 2",
      "mpv_play",
      "mpv_pause",
      "mpv_get_time_pos",
    ]);
    expect(playback.currentTime).toBe(4.2);
  });

  it("keeps a seek made while pausing instead of the position read back for the pause", async () => {
    const { emit, playback } = await readySession();
    playback.play();
    await vi.advanceTimersByTimeAsync(0);
    emit("mpv:playback-restart");
    playback.pause();
    // Home before the player's position (4.2) for the pause has come back.
    playback.seek({ time: 0 });
    await vi.advanceTimersByTimeAsync(0);
    emit("mpv:playback-restart");
    await vi.advanceTimersByTimeAsync(0);
    expect(playback.currentTime).toBe(0);
  });

  it("keeps a paused seek's time when a position from before it arrives late", async () => {
    const { emit, playback } = await readySession();
    playback.seek({ time: 3 });
    await vi.advanceTimersByTimeAsync(0);
    emit("mpv:time-pos", 1.5);
    emit("mpv:playback-restart");
    emit("mpv:time-pos", 2);
    expect(playback.currentTime).toBe(3);
    emit("mpv:time-pos", 3);
    // Once the seek has landed, the player's own position moves the clock again.
    emit("mpv:time-pos", 7);
    expect(playback.currentTime).toBe(7);
  });
});

describe("stale loads", () => {
  const commands = (calls: [string, Record<string, unknown>][]) =>
    calls.map(([c, a]) => (c === "mpv_load_file" ? `load ${String(a.filePath)}` : c));

  it.each([
    ["the same session loads another file", (first: PrimaryVideoSession) => first],
    [
      "the session is dropped and a new one on its own controller loads",
      (first: PrimaryVideoSession, port: NativePort) => {
        void first.dispose();
        return new PrimaryVideoSession(new MpvPlaybackController(new MpvCommandAdapter(port), port), () => []);
      },
    ],
  ])("a load left while its file opens stops at once and leaves the newer player alone: %s", async (_, next) => {
    const { controller, calls, emit, port } = scriptedPlayer({ loads: false });
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    const first = new PrimaryVideoSession(controller, () => []);
    let firstEnded = false;
    void first.load({ filePath: "/a.mp4", tracks: [], playback }).then(() => (firstEnded = true));
    await vi.advanceTimersByTimeAsync(5);
    const second = next(first, port);
    const state = second.load({ filePath: "/b.mp4", tracks: [], playback });
    await vi.advanceTimersByTimeAsync(5);
    expect(firstEnded).toBe(true);
    emit("mpv:file-loaded");
    emit("mpv:playback-restart");
    expect((await state).status).toBe("ready");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(commands(calls)).toEqual([
      "mpv_init",
      "mpv_pause",
      "load /a.mp4",
      "mpv_destroy",
      "mpv_init",
      "mpv_pause",
      "load /b.mp4",
      "mpv_set_volume",
    ]);
    expect(playback.primaryPlaybackBlockReason).toBeNull();
  });

  it("destroys a player that finishes starting after its load was disposed", async () => {
    const { controller, calls } = scriptedPlayer({ initDelayMs: 10 });
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    const loading = controller.loadPrimaryVideo({ filePath: "/a.mp4", tracks: [], playback });
    await vi.advanceTimersByTimeAsync(5);
    await controller.dispose();
    await vi.advanceTimersByTimeAsync(10);
    expect(await loading).toEqual({ ready: false });
    expect(commands(calls)).toEqual(["mpv_init", "mpv_destroy"]);
  });
});

describe("MpvFramePainter", () => {
  it("paints nothing for a time before the clip's start", async () => {
    const { controller, calls } = scriptedPlayer();
    const playback = new PlaybackManager(() => 60, new FakeFrameClock());
    playback.seek({ time: 1, fromInternal: true });
    const painter = new MpvFramePainter({
      controller,
      playback,
      clock: new FakeFrameClock(),
      isPlayerReady: () => true,
      getCanvas: () => ({ width: 10, height: 10, getContext: () => null }),
      getProjectCanvasSize: () => ({ width: 3840, height: 2160 }),
      getDisplaySize: () => ({ width: 10, height: 10 }),
      devicePixelRatio: () => 1,
      getFps: () => 25,
      getPrimaryVideo: () => ({ sourcePath: "/v.mp4", startTime: 2, duration: 5, trimStart: 0 }),
    });
    await painter.paintStillFrame();
    expect(calls).toEqual([]);
    playback.seek({ time: 3.03, fromInternal: true });
    const painting = painter.paintStillFrame();
    await vi.advanceTimersByTimeAsync(800);
    await painting;
    expect(calls.map(([c, a]) => [c, a])).toEqual([
      ["mpv_seek", { time: 1 }],
      ["mpv_render_frame", { width: 1920, height: 1080 }],
    ]);
  });
});

describe("MpvFramePainter's playback pump", () => {
  /** A pump on the scripted player whose frame replies take `replyMs`; the clock follows the fake timers. */
  function pump(fps: number, replyMs = 5, fetched = true) {
    const player = scriptedPlayer();
    const clock = new FakeFrameClock();
    vi.spyOn(clock, "now").mockImplementation(() => Date.now());
    const pulls: number[] = [];
    vi.spyOn(player.adapter, "fetchFrame").mockImplementation(async () => {
      pulls.push(Date.now());
      await new Promise((r) => setTimeout(r, replyMs));
      return fetched ? new ArrayBuffer(8) : null;
    });
    const drawn = vi.spyOn(player.adapter, "drawFrame").mockImplementation(() => true);
    const playback = new PlaybackManager(() => 60, clock);
    const shown = vi.spyOn(playback, "presentVideoFrame");
    const painter = new MpvFramePainter({
      controller: player.controller,
      playback,
      clock,
      isPlayerReady: () => true,
      getCanvas: () => ({ width: 640, height: 360, getContext: () => null }),
      getProjectCanvasSize: () => ({ width: 1920, height: 1080 }),
      getDisplaySize: () => ({ width: 640, height: 360 }),
      devicePixelRatio: () => 1,
      getFps: () => fps,
      getPrimaryVideo: () => null,
    });
    let update = () => {};
    const stop = painter.startPrimaryMpvFramePump((callback) => {
      update = callback;
      return () => (update = () => {});
    });
    return { pulls, stop, update: () => update(), clock, shown, drawn };
  }

  /** Render updates every `everyMs` for `ms`; answers the pulls made meanwhile. */
  async function updates(p: ReturnType<typeof pump>, everyMs: number, ms: number) {
    p.pulls.length = 0;
    for (let t = 0; t < ms; t += everyMs) {
      p.update();
      await vi.advanceTimersByTimeAsync(everyMs);
    }
    return p.pulls.length;
  }

  it.each([
    // A 60 fps clip in a 60 fps project: every frame, pulled when announced, not an animation frame later.
    [60, 50 / 3, 5, 60],
    // Updates while a reply is on its way: one more pull right after it, not one each.
    [60, 50 / 3, 30, 33],
    // A 60 fps clip in a 30 fps project: held to 30.
    [30, 50 / 3, 5, 30],
  ])("at %i fps, updates every %f ms and %i ms replies: %i pulls in a second", async (fps, every, reply, expected) => {
    const p = pump(fps, reply);
    await vi.advanceTimersByTimeAsync(200);
    const pulled = await updates(p, every, 1000);
    expect(Math.abs(pulled - expected)).toBeLessThanOrEqual(1);
    p.stop();
  });

  it.each([
    [true, 1],
    [false, 0],
  ])("hands a frame fetched (%s) to the clock, which draws it: %i", async (fetched, told) => {
    const p = pump(60, 5, fetched);
    await vi.advanceTimersByTimeAsync(250);
    p.shown.mockClear();
    p.drawn.mockClear();
    p.update();
    await vi.advanceTimersByTimeAsync(10);
    expect(p.shown).toHaveBeenCalledTimes(told);
    // Paused, the clock draws it at once.
    expect(p.drawn).toHaveBeenCalledTimes(told);
    p.stop();
  });

  it("pulls at once on an update, pulls on its own when updates stop coming, and stops with its stop function", async () => {
    const p = pump(60);
    await vi.advanceTimersByTimeAsync(250);
    p.pulls.length = 0;
    const at = Date.now();
    p.update();
    expect(p.pulls).toEqual([at]);
    // No update for a while (one was missed): the watchdog pulls, a few times a second only.
    await vi.advanceTimersByTimeAsync(1000);
    expect(p.pulls.length).toBeGreaterThanOrEqual(5);
    expect(p.pulls.length).toBeLessThanOrEqual(11);
    p.stop();
    p.pulls.length = 0;
    p.update();
    await vi.advanceTimersByTimeAsync(500);
    expect(p.pulls).toEqual([]);
  });
});

// jsdom has no ImageData: a stand-in that keeps what it is given and counts the ones made.
function stubImageData(): { made: number } {
  const counter = { made: 0 };
  vi.stubGlobal(
    "ImageData",
    class {
      constructor(
        readonly data: Uint8ClampedArray,
        readonly width: number,
        readonly height: number,
      ) {
        counter.made += 1;
      }
    },
  );
  return counter;
}

describe("MpvCommandAdapter frames", () => {
  it("hands the last drawn frame's buffer back for the next frame, and keeps an unpainted one", async () => {
    const frame = (w: number, h: number) => {
      const b = new ArrayBuffer(8 + w * h * 4);
      new DataView(b).setUint32(0, w, true);
      new DataView(b).setUint32(4, h, true);
      return b;
    };
    const replies = [frame(2, 2), frame(2, 2), frame(2, 2)];
    const reuses: (ArrayBuffer | undefined)[] = [];
    const port: NativePort = {
      invoke: (async (_command: string, _args?: Record<string, unknown>, options?: { reuse?: ArrayBuffer }) => {
        reuses.push(options?.reuse);
        return replies.shift();
      }) as NativePort["invoke"],
      listen: async () => () => {},
    };
    stubImageData();
    new Uint8Array(replies[0]).fill(7, 8);
    // What is drawn is read at the moment of drawing (the canvas copies it).
    const drawn: number[][] = [];
    const canvas = {
      width: 2,
      height: 2,
      getContext: () => ({ putImageData: (i: ImageData) => drawn.push([...i.data]) }),
    };
    const adapter = new MpvCommandAdapter(port);
    const first = [replies[0], replies[1]];
    expect(await adapter.renderToCanvas(2, 2, canvas as never)).toBe(true);
    // A frame that arrives after its painter went stale is not drawn, but its buffer still serves.
    expect(await adapter.renderToCanvas(2, 2, canvas as never, () => false)).toBe(false);
    await adapter.renderToCanvas(2, 2, canvas as never);
    expect(reuses).toEqual([undefined, first[0], first[1]]);
    expect(drawn).toHaveLength(2);
    expect(drawn[0]).toEqual(new Array(16).fill(7));
    vi.unstubAllGlobals();
  });

  it("draws a reused buffer through one image that shows its newest pixels, and makes a new one when the size changes", async () => {
    const buffer = new ArrayBuffer(8 + 3 * 2 * 4);
    const view = new DataView(buffer);
    const answer = (w: number, h: number, fill: number) => {
      view.setUint32(0, w, true);
      view.setUint32(4, h, true);
      new Uint8Array(buffer, 8, w * h * 4).fill(fill);
      return buffer;
    };
    const answers = [() => answer(2, 2, 1), () => answer(2, 2, 2), () => answer(3, 2, 3)];
    const port: NativePort = {
      invoke: (async () => answers.shift()?.()) as NativePort["invoke"],
      listen: async () => () => {},
    };
    const imageData = stubImageData();
    const images: ImageData[] = [];
    const drawn: number[][] = [];
    const context = {
      putImageData: (i: ImageData) => {
        images.push(i);
        drawn.push([...i.data]);
      },
      drawImage: () => {},
    };
    const adapter = new MpvCommandAdapter(port, () => ({ getContext: () => context as never }));
    const canvas = { width: 2, height: 2, getContext: () => context };
    await adapter.renderToCanvas(2, 2, canvas as never);
    await adapter.renderToCanvas(2, 2, canvas as never);
    expect(imageData.made).toBe(1);
    expect(images[1]).toBe(images[0]);
    expect(drawn[1]).toEqual(new Array(16).fill(2));
    await adapter.renderToCanvas(3, 2, canvas as never);
    expect(imageData.made).toBe(2);
    expect(drawn[2]).toEqual(new Array(24).fill(3));
    vi.unstubAllGlobals();
  });
});
