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
  it("collects library audio first, reads served files by address and others by bytes", async () => {
    const port = fakePort((command) => (command === "fetch_remote_file_bytes" ? [1, 2] : [9, 9, 9]));
    const sources = new ClipSources({
      port,
      assetUrl: (p) => (p.startsWith("/home/") ? `asset://localhost/${encodeURIComponent(p)}` : null),
    });
    const assets: MediaAsset[] = [
      mediaAsset({ id: "m1", name: "a.wav", type: "audio", sourcePath: "/home/u/a.wav" }),
      mediaAsset({ id: "m2", name: "b.wav", type: "audio", sourcePath: "/mnt/b.wav" }),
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
    const clips = await sources.collectAudioClips({ tracks, mediaAssets: assets, excludeMediaIds: new Set() });
    expect(clips.map((c) => [c.id, c.muted, c.url ?? (c.file as File).name])).toEqual([
      ["lib", true, "lib.mp3"],
      ["up1", true, "asset://localhost/%2Fhome%2Fu%2Fa.wav"],
      ["up2", true, "b.wav"],
    ]);
    expect((clips[2].file as File).size).toBe(3);
    await sources.collectAudioClips({ tracks, mediaAssets: assets, excludeMediaIds: new Set() });
    expect(port.calls.map(([c]) => c)).toEqual(["get_local_file_bytes", "fetch_remote_file_bytes"]);
  });

  it("drops a failed local audio file from its cache so the next request tries again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let fail = true;
    const port = fakePort(() => {
      if (fail) throw "Failed to read file";
      return [1];
    });
    const sources = new ClipSources({ port, assetUrl: () => null });
    await expect(sources.localAudio({ path: "/tmp/take.wav" })).rejects.toBe("Failed to read file");
    await Promise.resolve();
    fail = false;
    const file = (await sources.localAudio({ path: "/tmp/take.wav" })) as File;
    expect([file.name, file.type]).toEqual(["take.wav", "audio/wav"]);
  });
});
