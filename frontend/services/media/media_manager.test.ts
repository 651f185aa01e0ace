import { describe, expect, it } from "vitest";
import { CommandError } from "../../platform/ipc";
import { fakePlatform } from "../../test/fake_platform";
import { createServices } from "../services";
import { registerFileDescriptor } from "../storage/file_descriptors";
import type { MediaAsset } from "../storage/media_storage";
import { MediaManager } from "./media_manager";
import { RelinkValidationError } from "./relink_error";

type Candidate = { sourcePath: string; size: number; lastModified: number; mediaKind: "video" | "audio" };

function setup(candidate: Candidate | string, saveFails = false) {
  const platform = fakePlatform((command, args) => {
    if (command === "validate_relink_candidate") {
      if (typeof candidate === "string") throw new CommandError(command, candidate);
      return candidate;
    }
    if (command === "resolve_source_media") return { sourcePath: args.path, size: 10, lastModified: 1 };
    if (command === "save_media_metadata" && saveFails)
      throw new CommandError(command, "Failed to acquire storage lock");
    return null;
  });
  const services = createServices(platform);
  const manager = new MediaManager(services.commands, services.storage, platform.convertFileSrc);
  return { platform, manager };
}

async function withAsset(manager: MediaManager, type: "audio" | "video" | "image", extra: Partial<MediaAsset> = {}) {
  const file = new File([], `clip.${type === "image" ? "png" : "wav"}`);
  registerFileDescriptor(file, { path: "/old/clip", size: 10, lastModified: 1 });
  return manager.addMediaAsset("p1", {
    id: "",
    name: file.name,
    type,
    sourceStatus: "resolved",
    file,
    waveformStatus: "ready",
    subtitleStatus: "ready",
    subtitleJobId: "job",
    ...extra,
  });
}

const failure = (p: Promise<unknown>) =>
  p.then(
    () => expect.fail("relinked"),
    (e: unknown) => e as RelinkValidationError,
  );

describe("relink", () => {
  it("refuses by kind, media kind and size, with the codes and messages", async () => {
    const video = { sourcePath: "/new/v.mp4", size: 10, lastModified: 1, mediaKind: "video" as const };
    let { manager } = setup(video);
    const audio = await withAsset(manager, "audio");
    const wrongKind = await failure(manager.relinkMediaAsset("p1", audio.id, "/new/v.mp4"));
    expect([wrongKind.code, wrongKind.message]).toEqual(["media_kind_mismatch", "Relink requires a audio file"]);

    const image = await withAsset(manager, "image");
    expect((await failure(manager.relinkMediaAsset("p1", image.id, "/x"))).code).toBe("unsupported_media_kind");

    ({ manager } = setup({ ...video, mediaKind: "audio", size: 99 }));
    const a2 = await withAsset(manager, "audio");
    const size = await failure(manager.relinkMediaAsset("p1", a2.id, "/new/a.wav"));
    expect(size).toMatchObject({ code: "size_mismatch", expectedSize: 10, actualSize: 99 });
    expect(manager.getAssets()[0]).toBe(a2);
  });

  it("a size mismatch allowed: waveform reset, subtitle bookkeeping cleared, callbacks told", async () => {
    const { manager } = setup({ sourcePath: "/new/a.wav", size: 99, lastModified: 5, mediaKind: "audio" });
    const asset = await withAsset(manager, "audio");
    const told: unknown[] = [];
    manager.onAssetRelinked(() => {
      throw new Error("first callback fails");
    });
    manager.onAssetRelinked((e) => void told.push(e));
    const next = await manager.relinkMediaAsset("p1", asset.id, "/new/a.wav", true);
    expect(next).toMatchObject({
      sourcePath: "/new/a.wav",
      waveformStatus: "pending",
      url: "asset://localhost/%2Fnew%2Fa.wav",
    });
    expect(next.subtitleStatus).toBeUndefined();
    expect(next.subtitleJobId).toBeUndefined();
    expect(told).toEqual([{ projectId: "p1", mediaId: asset.id, fingerprintChanged: true }]);
  });

  it("keeps not_available through a relink", async () => {
    const { manager } = setup({ sourcePath: "/n", size: 99, lastModified: 5, mediaKind: "audio" });
    const asset = await withAsset(manager, "audio", { waveformStatus: "not_available" });
    expect((await manager.relinkMediaAsset("p1", asset.id, "/n", true)).waveformStatus).toBe("not_available");
  });

  it("reads the code from the native message", async () => {
    const cases: [string, string, string][] = [
      ["probe_failed: Failed to open /x: bad", "probe_failed", "Failed to open /x: bad"],
      ["unreadable_source: Source path must be absolute", "unreadable_source", "Source path must be absolute"],
      ["something else went wrong", "probe_failed", "something else went wrong"],
    ];
    for (const [message, code, text] of cases) {
      const { manager } = setup(message);
      const asset = await withAsset(manager, "audio");
      const error = await failure(manager.relinkMediaAsset("p1", asset.id, "/x"));
      expect([error.name, error.code, error.message]).toEqual(["RelinkValidationError", code, text]);
    }
  });

  it("a failed save rolls the list back", async () => {
    const { manager } = setup("unused", true);
    await expect(withAsset(manager, "audio")).rejects.toThrow("Failed to acquire storage lock");
    expect(manager.getAssets()).toEqual([]);
  });
});

describe("removal", () => {
  it("tells the removal of one asset, deletes its record, and says nothing when the list is cleared", async () => {
    const { manager, platform } = setup("unused");
    const a = await withAsset(manager, "video");
    const b = await withAsset(manager, "audio");
    const removed: string[] = [];
    manager.onAssetRemoved(({ mediaId }) => removed.push(mediaId));
    await manager.removeMediaAsset("p1", a.id);
    expect(removed).toEqual([a.id]);
    expect(manager.getAssets().map((x) => x.id)).toEqual([b.id]);
    expect(platform.calls.some((c) => c.command === "delete_media_metadata" && c.args.mediaId === a.id)).toBe(true);
    manager.clearAllAssets();
    expect(removed).toEqual([a.id]);
  });
});
