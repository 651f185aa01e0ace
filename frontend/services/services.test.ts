import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MediaAsset, TimelineTrack } from "../editor_core/model";
import { fakePort } from "../editor_core/testing/editor_harness";
import { cue, mainTrack, mediaAsset, project, textTrack, videoElement } from "../editor_core/testing/fixtures";
import type { NativePort } from "../editor_core/native_port";
import { MediaArtifactService } from "./media_artifact_service";
import { buildThumbnailScene, renderProjectThumbnail } from "./project_thumbnail";
import { WaveformManager, type WaveformProgress } from "./waveform_manager";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const audio = (extra: Partial<MediaAsset> = {}): MediaAsset =>
  mediaAsset({ id: "m", name: "a.wav", type: "audio", sourcePath: "/a.wav", ...extra });

function waveforms(handler: (command: string, args: Record<string, unknown>) => unknown) {
  let progress: ((e: { payload: WaveformProgress }) => void) | null = null;
  const base = fakePort(handler);
  const port: NativePort & { calls: typeof base.calls } = {
    calls: base.calls,
    invoke: base.invoke,
    async listen(_event, handler) {
      progress = handler as never;
      return () => {
        progress = null;
      };
    },
  };
  const updates: [string, Partial<MediaAsset>][] = [];
  const manager = new WaveformManager({ port, updateMedia: (id, patch) => updates.push([id, patch]), now: () => 1000 });
  return { manager, port, updates, emit: (p: WaveformProgress) => progress?.({ payload: p }) };
}

describe("WaveformManager", () => {
  it("queues one build per media item and records the result", async () => {
    let finish: (path: string) => void = () => {};
    const { manager, port, updates } = waveforms((command) =>
      command === "generate_waveform" ? new Promise((r) => (finish = r)) : null,
    );
    manager.ensureWaveform({ projectId: "p", mediaAsset: audio() });
    manager.ensureWaveform({ projectId: "p", mediaAsset: audio() });
    finish("/wf/m.tlwv");
    await vi.advanceTimersByTimeAsync(0);
    expect(port.calls).toEqual([["generate_waveform", { projectId: "p", mediaId: "m", filePath: "/a.wav" }]]);
    expect(updates).toEqual([["m", { waveformStatus: "ready", waveformPath: "/wf/m.tlwv", waveformUpdatedAt: 1000 }]]);
  });

  it.each([
    [{ waveformStatus: "ready", waveformUpdatedAt: 100, file: new File([], "a.wav", { lastModified: 50 }) }, 0],
    [{ waveformStatus: "ready", waveformUpdatedAt: 100, file: new File([], "a.wav", { lastModified: 200 }) }, 1],
    [
      {
        waveformStatus: "ready",
        waveformUpdatedAt: "1970-01-01T00:00:00.100Z",
        file: new File([], "a.wav", { lastModified: 200 }),
      },
      1,
    ],
    [{ waveformStatus: "not_available" }, 0],
    [{ sourceStatus: "unresolved" }, 0],
  ])("builds case %# %i times", async (extra, builds) => {
    const { manager, port } = waveforms(() => "/wf");
    manager.ensureWaveform({ projectId: "p", mediaAsset: audio(extra as Partial<MediaAsset>) });
    await vi.advanceTimersByTimeAsync(0);
    expect(port.calls.length).toBe(builds);
  });

  it("reports a failed build to the record and the subscribers", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { manager, updates } = waveforms(() => {
      throw "ffmpeg exited with error: boom";
    });
    const heard: WaveformProgress[] = [];
    manager.subscribeWaveformProgress({ mediaId: "m" }, (p) => heard.push(p));
    manager.ensureWaveform({ projectId: "p", mediaAsset: audio() });
    await vi.advanceTimersByTimeAsync(0);
    expect(updates).toEqual([["m", { waveformStatus: "failed", waveformErrorCode: "generation_failed" }]]);
    expect(heard).toEqual([{ mediaId: "m", readyUntilSec: 0, status: "failed" }]);
  });

  it("re-reads a window ending past the ready point after progress, keeps earlier ones, and never caches an empty one", async () => {
    let reads = 0;
    const { manager, emit } = waveforms((command, args) => {
      if (command !== "read_waveform_window") return null;
      reads++;
      return (args.endTime as number) > 40 ? new ArrayBuffer(0) : new Uint8Array([1, 2, 3]).buffer;
    });
    await manager.init();
    emit({ mediaId: "m", readyUntilSec: 10, status: "generating" });
    const window = { projectId: "p", mediaId: "m", startTime: 0 };
    await manager.getWaveformWindow({ ...window, endTime: 30 });
    await manager.getWaveformWindow({ ...window, endTime: 8 });
    await manager.getWaveformWindow({ ...window, endTime: 50 });
    await manager.getWaveformWindow({ ...window, endTime: 50 });
    expect(reads).toBe(4);
    emit({ mediaId: "m", readyUntilSec: 11, status: "generating" });
    await manager.getWaveformWindow({ ...window, endTime: 30 });
    await manager.getWaveformWindow({ ...window, endTime: 8 });
    expect(reads).toBe(5);
    const bytes = await manager.getWaveformWindow({ ...window, endTime: 8 });
    expect([...new Uint8Array(bytes)]).toEqual([1, 2, 3]);
  });
});

describe("MediaArtifactService", () => {
  it("marks silent video not available and sends sound to the waveform queue", () => {
    const service = new MediaArtifactService();
    const marked: string[] = [];
    const ensured: string[] = [];
    service.setEditorGateway(() => ({
      media: { updateAsset: (id, patch) => marked.push(`${id}:${patch.waveformStatus}`) },
    }));
    service.setWaveformGateway({
      ensureWaveform: ({ mediaAsset }: { mediaAsset: MediaAsset }) => ensured.push(mediaAsset.id),
    } as never);
    service.ensureSubtitleMediaArtifacts({
      projectId: "p",
      mediaAsset: audio({ id: "v0", type: "video", audioStreamCount: 0 }),
    });
    service.ensureSubtitleMediaArtifacts({
      projectId: "p",
      mediaAsset: audio({ id: "v?", type: "video", audioStreamCount: undefined }),
    });
    service.ensureSubtitleMediaArtifacts({
      projectId: "p",
      mediaAsset: audio({ id: "unresolved", sourceStatus: "unresolved" }),
    });
    expect(marked).toEqual(["v0:not_available"]);
    expect(ensured).toEqual(["v?"]);
  });
});

describe("project thumbnail", () => {
  // The page's FileReader reports on real timers.
  beforeEach(() => vi.useRealTimers());
  const video = videoElement("v", { duration: 10, trimStart: 1 });
  const tracks: TimelineTrack[] = [textTrack("t", [cue("a", 0, 1)]), mainTrack([video])];
  const assets: MediaAsset[] = [mediaAsset({ id: "m", name: "v.mp4", type: "video", sourcePath: "/v.mp4" })];

  it.each([
    [2, 1.9],
    [10, 3],
    [0.05, 0],
  ])("renders a %f s project at %f s without text layers", async (duration, time) => {
    const port = fakePort(() => [0xff, 0xd8, 0xff]);
    const url = await renderProjectThumbnail(port, { project: project(tracks), tracks, mediaAssets: assets, duration });
    expect(url).toBe("data:image/jpeg;base64,/9j/");
    const [[command, args]] = port.calls;
    expect(command).toBe("render_frame");
    expect(args.time).toBeCloseTo(time, 9);
    const scene = args.scene as ReturnType<typeof buildThumbnailScene>;
    expect(scene.layers).toEqual([
      {
        type: "video",
        mediaId: "m",
        filePath: "/v.mp4",
        duration: 10,
        timeOffset: 0,
        trimStart: 1,
        trimEnd: 0,
        transform: { scale: 1, position: { x: 0, y: 0 }, rotate: 0 },
        opacity: 1,
        forceCliDecode: false,
      },
    ]);
  });

  it("leaves unresolved clips out, and gives null for an empty or failed render", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const scene = buildThumbnailScene({
      project: project(tracks),
      tracks,
      mediaAssets: [{ ...assets[0], sourceStatus: "unresolved" }],
      duration: 10,
    });
    expect(scene.layers).toEqual([]);
    expect(scene.background).toEqual({ type: "color", color: "#000000" });
    const failing = fakePort(() => {
      throw "Failed to decode";
    });
    expect(
      await renderProjectThumbnail(failing, { project: project(tracks), tracks, mediaAssets: assets, duration: 10 }),
    ).toBeNull();
    expect(
      await renderProjectThumbnail(failing, { project: project(tracks), tracks, mediaAssets: assets, duration: 0 }),
    ).toBeNull();
  });
});
