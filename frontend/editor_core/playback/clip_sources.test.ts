import { afterEach, describe, expect, it, vi } from "vitest";
import type { MediaAsset, TimelineTrack } from "../model";
import { fakePort } from "../testing/editor_harness";
import { mediaAsset } from "../testing/fixtures";
import { ClipSources } from "./clip_sources";

afterEach(() => vi.restoreAllMocks());

const el = (id: string, type: "audio" | "video", extra: Record<string, unknown> = {}) =>
  ({
    id,
    name: id,
    type,
    startTime: 0,
    duration: 2,
    trimStart: 0,
    trimEnd: 0,
    ...extra,
  }) as TimelineTrack["elements"][number];

describe("ClipSources", () => {
  it("collects library audio first and hands the program files, writing out content only the page holds", async () => {
    const port = fakePort((command, args) => {
      if (command === "fetch_remote_file_bytes") return [1, 2];
      if (command === "write_temp_upload_file") return `/cache/uploads/${args.fileName as string}`;
      throw new Error(`unexpected ${command}`);
    });
    const sources = new ClipSources({ port });
    // jsdom's files cannot read themselves; the webview's can.
    const inMemory = Object.assign(new File([new Uint8Array([7, 8, 9])], "b.wav"), {
      arrayBuffer: async () => new Uint8Array([7, 8, 9]).buffer,
    });
    const assets: MediaAsset[] = [
      mediaAsset({ id: "m1", name: "a.wav", type: "audio", sourcePath: "/home/u/a.wav" }),
      mediaAsset({
        id: "m2",
        name: "b.wav",
        type: "audio",
        sourcePath: undefined,
        sourceStatus: "unresolved",
        file: inMemory,
      }),
      mediaAsset({ id: "silent", name: "s.mp4", type: "video", sourcePath: "/home/u/s.mp4", audioStreamCount: 0 }),
    ];
    const tracks: TimelineTrack[] = [
      { id: "v", name: "V", type: "video", isMain: true, elements: [el("vid", "video", { mediaId: "silent" })] },
      {
        id: "a",
        name: "A",
        type: "audio",
        muted: true,
        elements: [
          el("up1", "audio", { sourceType: "upload", mediaId: "m1" }),
          el("up2", "audio", { sourceType: "upload", mediaId: "m2" }),
          el("lib", "audio", { sourceType: "library", sourceUrl: "https://x/y.mp3" }),
        ],
      },
    ];
    const collect = () => sources.collectAudioClips({ tracks, mediaAssets: assets, excludeMediaIds: new Set() });
    const clips = await collect();
    expect(clips.map((c) => [c.id, c.muted, c.path])).toEqual([
      ["lib", true, "/cache/uploads/lib.mp3"],
      ["up1", true, "/home/u/a.wav"],
      ["up2", true, "/cache/uploads/b.wav"],
    ]);
    await collect();
    // Each download and each write happens once; the caches hold paths, not bytes.
    expect(port.calls).toHaveLength(3);
    expect(port.calls).toEqual(
      expect.arrayContaining([
        ["fetch_remote_file_bytes", { url: "https://x/y.mp3" }],
        ["write_temp_upload_file", { fileName: "lib.mp3", data: [1, 2] }],
        ["write_temp_upload_file", { fileName: "b.wav", data: [7, 8, 9] }],
      ]),
    );
    expect([sources.mediaFiles.weight, sources.libraryFiles.weight]).toEqual([0, 0]);
  });

  it("drops a failed local audio file from its cache so the next request tries again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let fail = true;
    const port = fakePort(() => {
      if (fail) throw "Failed to read file";
      return { size: 1 };
    });
    const sources = new ClipSources({ port });
    await expect(sources.localAudio({ path: "/tmp/take.wav" })).rejects.toBe("Failed to read file");
    await Promise.resolve();
    fail = false;
    expect(await sources.localAudio({ path: "/tmp/take.wav" })).toBe("/tmp/take.wav");
    expect(await sources.localAudio({ path: "/tmp/take.wav" })).toBe("/tmp/take.wav");
    expect(port.calls.map(([c]) => c)).toEqual(["get_local_file_info", "get_local_file_info"]);
  });
});
