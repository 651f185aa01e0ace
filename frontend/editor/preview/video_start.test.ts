import { afterEach, describe, expect, it, vi } from "vitest";
import type { NativePort } from "../../editor_core/native_port";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import { renderSizeWithin, STILL_CAP, stillSizeWithin } from "../../editor_core/player/render_sizes";
import { displayedCanvasSize } from "./fit_sizes";
import { EarlyVideoStart, showFirstStill, type FirstStill, type StillInput } from "./video_start";

const file = (sourcePath: string) => ({ sourcePath, mediaId: "m1" });
const commands = (port: { calls: [string, unknown][] }) => port.calls.map(([c]) => c);

/** A player that opens files and lands seeks at once, answering frames of the size asked for. */
function openingPort() {
  const listeners = new Map<string, Set<(e: { payload: unknown }) => void>>();
  const emit = (event: string) => setTimeout(() => listeners.get(event)?.forEach((l) => l({ payload: null })), 1);
  const port = fakePort((command, args) => {
    if (command === "mpv_load_file") emit("mpv:file-loaded");
    if (command === "mpv_load_file" || command === "mpv_seek") emit("mpv:playback-restart");
    if (command !== "mpv_render_frame") return null;
    const { width, height } = args as { width: number; height: number };
    const frame = new ArrayBuffer(8 + width * height * 4);
    new DataView(frame).setUint32(0, width, true);
    new DataView(frame).setUint32(4, height, true);
    return frame;
  });
  port.listen = (async (event: string, handler: (e: { payload: unknown }) => void) => {
    const set = listeners.get(event) ?? new Set();
    set.add(handler);
    listeners.set(event, set);
    return () => set.delete(handler);
  }) as NativePort["listen"];
  return port;
}

/** Off-screen frames that record what was put on them. */
function frames() {
  const made: { width: number; height: number; put: number }[] = [];
  const factory = ({ width, height }: { width: number; height: number }) => {
    const frame = { width, height, put: 0 };
    made.push(frame);
    const ctx = { putImageData: () => void frame.put++, drawImage: () => void frame.put++ };
    return Object.assign(frame, { getContext: () => ctx }) as unknown as FirstStill["frame"];
  };
  return { made, factory };
}

/** An early start on "/clip.mp4" whose stills are drawn into recording frames. */
async function startedOnClip() {
  vi.stubGlobal("ImageData", class {});
  const port = openingPort();
  const { core } = editorWith([], { port });
  const { made, factory } = frames();
  const early = new EarlyVideoStart(factory);
  await early.start(core, file("/clip.mp4"), "p1");
  return { port, core, made, early };
}

const STILL: StillInput = {
  element: { startTime: 0, duration: 30, trimStart: 4 },
  sourcePath: "/clip.mp4",
  canvasSize: { width: 3840, height: 2160 },
  fps: 30,
};

describe("early start of the preview's player", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("asks for the file before the preview mounts, and hands the player over once, to the same video only", async () => {
    const port = fakePort();
    const { core } = editorWith([], { port });
    const early = new EarlyVideoStart();
    await early.start(core, file("/clip.mp4"), "p1");
    expect(commands(port)).toEqual(["mpv_init", "mpv_pause", "mpv_load_file"]);
    expect(port.calls[2][1]).toEqual({ filePath: "/clip.mp4" });

    const taken = early.take({ sourcePath: "/clip.mp4", projectId: "p1", mediaId: "m1" });
    expect(taken?.session).toBeDefined();
    expect(early.take({ sourcePath: "/clip.mp4", projectId: "p1", mediaId: "m1" })).toBeNull();

    // Another video (the project changed meanwhile): the preview starts its own.
    await early.start(core, file("/a.mp4"), "p1");
    expect(early.take({ sourcePath: "/b.mp4", projectId: "p1", mediaId: "m1" })).toBeNull();
    expect(early.take({ sourcePath: "/a.mp4", projectId: "p1", mediaId: "m1" })).toBeNull();
  });

  it("starts nothing without a video", async () => {
    const port = fakePort();
    const { core } = editorWith([], { port });
    const early = new EarlyVideoStart();
    await early.start(core, null, "p1");
    expect(port.calls).toEqual([]);
    expect(early.take({ sourcePath: "/clip.mp4", projectId: "p1", mediaId: "m1" })).toBeNull();
  });

  it("keeps a player started before the record was read when the record names its file, and replaces it otherwise", async () => {
    const port = fakePort();
    const { core } = editorWith([], { port });
    const early = new EarlyVideoStart();
    await early.start(core, file("/clip.mp4"), "p1");
    expect(early.isKept()).toBe(false);
    await early.start(core, file("/clip.mp4"), "p1");
    expect(early.isKept()).toBe(true);
    expect(commands(port).filter((c) => c === "mpv_load_file")).toHaveLength(1);
    await early.start(core, file("/other.mp4"), "p1");
    expect(port.calls.filter(([c]) => c === "mpv_load_file").map(([, a]) => a)).toEqual([
      { filePath: "/clip.mp4" },
      { filePath: "/other.mp4" },
    ]);
  });

  it("draws the playhead's still off-screen once the file is open, at the still's size and the clip's time", async () => {
    const { port, core, made, early } = await startedOnClip();
    // Another file than the one started: nothing is drawn.
    await early.prefetchStill(core, { ...STILL, sourcePath: "/other.mp4" });
    expect(made).toEqual([]);
    await early.prefetchStill(core, STILL);

    expect(made).toMatchObject([{ width: 1920, height: 1080, put: 1 }]);
    expect(port.calls.filter(([c]) => c === "mpv_seek").pop()?.[1]).toMatchObject({ time: 4 });
    const still = await early.take({ sourcePath: "/clip.mp4", projectId: "p1", mediaId: "m1" })?.still;
    expect(still).toMatchObject({ time: 0, frame: made[0] });
  });

  it.each([
    [
      "a known area at ratio 1: the canvas fitted into it",
      { width: 960, height: 1080 },
      1,
      { width: 960, height: 540 },
    ],
    [
      "the same area at ratio 2: twice as many pixels a side",
      { width: 960, height: 1080 },
      2,
      { width: 1920, height: 1080 },
    ],
    ["an unknown area: the project's still size", null, 1, { width: 1920, height: 1080 }],
  ])("draws the still no larger than the preview shows it: %s", async (_, area, devicePixelRatio, size) => {
    const { port, core, made, early } = await startedOnClip();
    await early.prefetchStill(core, { ...STILL, area, devicePixelRatio });
    expect(made).toMatchObject([{ ...size, put: 1 }]);
    expect(port.calls.filter(([c]) => c === "mpv_render_frame").pop()?.[1]).toMatchObject(size);
  });

  it.each([
    [{ width: 1920, height: 1080 }, { width: 761.5, height: 433.2 }, 1],
    [{ width: 1080, height: 1920 }, { width: 700, height: 1000 }, 1.25],
    [{ width: 1440, height: 1080 }, { width: 333, height: 999 }, 3],
    [{ width: 1920, height: 1080 }, { width: 2000, height: 1200 }, 2],
  ])("a still for canvas %o within area %o at ratio %d is never shown enlarged", (canvas, area, ratio) => {
    const still = stillSizeWithin(canvas, area, ratio);
    const shown = displayedCanvasSize(canvas, area);
    // The screen's pixels, within the cap every still keeps.
    const needed = renderSizeWithin(shown.width * ratio, shown.height * ratio);
    expect(still.width).toBeGreaterThanOrEqual(needed.width);
    expect(still.height).toBeGreaterThanOrEqual(needed.height);
    expect(still.width * still.height).toBeLessThanOrEqual(STILL_CAP.width * STILL_CAP.height);
  });

  it("shows the early still only while it is the paused preview's frame", () => {
    const drawn: unknown[][] = [];
    const canvas = { width: 640, height: 360, getContext: () => ({ drawImage: (...a: unknown[]) => drawn.push(a) }) };
    const still = { time: 2, frame: {} } as FirstStill;
    const at = (currentTime: number, playing = false) => ({ currentTime, isPlaying: () => playing });
    const show = (s: FirstStill | null, playback = at(2)) =>
      showFirstStill(s, canvas as unknown as HTMLCanvasElement, playback);
    expect([show(null), show(still, at(3)), show(still, at(2, true))]).toEqual([false, false, false]);
    expect(drawn).toEqual([]);
    expect(show(still)).toBe(true);
    expect(drawn).toEqual([[still.frame, 0, 0, 640, 360]]);
  });
});
