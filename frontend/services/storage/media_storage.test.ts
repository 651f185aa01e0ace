import { describe, expect, it } from "vitest";
import { CommandError } from "../../platform/ipc";
import { fakePlatform } from "../../test/fake_platform";
import { createServices } from "../services";
import { classifySourceError, MEDIA_RECORD_KEYS, type MediaRecord } from "./media_record";

const stored: MediaRecord = {
  id: "m1",
  name: "talk.WAV",
  type: "audio",
  sourcePath: "/media/talk.WAV",
  sourceStatus: "resolved",
  size: 100,
  lastModified: 5000,
  duration: 3,
  waveformStatus: "ready",
  waveformPath: "/w/m1.bin",
  waveformReadyUntilSec: 3,
};

// Stored members come back sorted, as the native side writes them.
const sorted = (r: object) => Object.fromEntries(Object.entries(r).sort(([a], [b]) => a.localeCompare(b)));

function servicesWith(resolve: (path: string) => unknown) {
  const platform = fakePlatform((command, args) => {
    if (command === "load_media_metadata") return sorted(stored);
    if (command === "resolve_source_media") return resolve(args.path as string);
    return null;
  });
  return { platform, services: createServices(platform) };
}

const saves = (p: ReturnType<typeof fakePlatform>) => p.calls.filter((c) => c.command === "save_media_metadata");

describe("media record load", () => {
  it("writes nothing when the file is unchanged, whatever the key order", async () => {
    const { platform, services } = servicesWith(() => ({
      sourcePath: "/media/talk.WAV",
      size: 100,
      lastModified: 5000,
    }));
    const asset = await services.storage.loadMediaAsset("p1", "m1");
    expect(saves(platform)).toEqual([]);
    expect(asset?.url).toBe("asset://localhost/%2Fmedia%2Ftalk.WAV");
    expect(asset?.file.type).toBe("audio/wav");
  });

  it("resets the waveform of a grown file and writes the record once, keys in order", async () => {
    const { platform, services } = servicesWith(() => ({
      sourcePath: "/media/talk.WAV",
      size: 250,
      lastModified: 5000,
    }));
    await services.storage.loadMediaAsset("p1", "m1");
    const [save] = saves(platform);
    const metadata = save.args.metadata as Record<string, unknown>;
    expect(metadata).toMatchObject({ size: 250, waveformStatus: "pending" });
    expect(metadata.waveformPath).toBeUndefined();
    const order = Object.keys(metadata).map((k) => MEDIA_RECORD_KEYS.indexOf(k as never));
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(saves(platform)).toHaveLength(1);
  });

  it("keeps a gone file as unresolved, without url", async () => {
    const { platform, services } = servicesWith((path) => {
      throw new CommandError("resolve_source_media", `Failed to canonicalize source path: ${path}: No such file`);
    });
    const asset = await services.storage.loadMediaAsset("p1", "m1");
    expect(asset).toMatchObject({ sourceStatus: "unresolved", sourceErrorCode: "missing" });
    expect(asset?.url).toBeUndefined();
    expect(saves(platform)).toHaveLength(1);
  });

  it("saves an unresolved asset without resolving it again", async () => {
    const { platform, services } = servicesWith(() => expect.fail("resolved"));
    const asset = await services.storage.loadMediaAsset("p1", "m1");
    platform.calls.length = 0;
    await services.storage.saveMediaAsset("p1", { ...asset!, sourceStatus: "unresolved", sourceErrorCode: "missing" });
    expect(platform.calls.map((c) => c.command)).toEqual(["save_media_metadata"]);
  });

  it("classifies resolution failures", () => {
    const cases: [string, string][] = [
      ["Failed to canonicalize source path: No such file or directory (os error 2)", "missing"],
      ["Failed to canonicalize source path: Not a directory", "invalid_path"],
      ["Source path must be absolute", "invalid_path"],
      ["Failed to read source file metadata: Permission denied", "permission_denied"],
      ["Source path must point to a file", "unknown"],
    ];
    for (const [message, code] of cases) expect(classifySourceError(message), message).toBe(code);
  });
});
