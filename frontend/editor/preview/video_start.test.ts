import { describe, expect, it } from "vitest";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import type { PrimaryVideoSource } from "./primary_video";
import { EarlyVideoStart } from "./video_start";

const primary = (sourcePath: string) =>
  ({ sourcePath, url: "asset://x", mediaAsset: { id: "m1" } }) as unknown as PrimaryVideoSource;

describe("early start of the preview's player", () => {
  it("asks for the file before the preview mounts, and hands the player over once, to the same video only", async () => {
    const port = fakePort();
    const { core } = editorWith([], { port });
    const early = new EarlyVideoStart();
    await early.start(core, primary("/clip.mp4"), "p1");
    expect(port.calls.map(([c]) => c)).toEqual(["mpv_init", "mpv_pause", "mpv_load_file"]);
    expect(port.calls[2][1]).toEqual({ filePath: "/clip.mp4" });

    const taken = early.take({ sourcePath: "/clip.mp4", projectId: "p1", mediaId: "m1" });
    expect(taken?.session).toBeDefined();
    expect(early.take({ sourcePath: "/clip.mp4", projectId: "p1", mediaId: "m1" })).toBeNull();

    // Another video (the project changed meanwhile): the preview starts its own.
    await early.start(core, primary("/a.mp4"), "p1");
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
});
