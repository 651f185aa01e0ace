import { describe, expect, it } from "vitest";
import type { MediaAsset } from "../../editor_core/model";
import { soleVideoFile } from "./primary_video";

const asset = (id: string, patch: Partial<MediaAsset> = {}) =>
  ({
    id,
    type: "video",
    url: `asset://${id}`,
    sourcePath: `/${id}.mp4`,
    sourceStatus: "resolved",
    ...patch,
  }) as MediaAsset;

describe("the project's one video before its tracks are read", () => {
  it.each([
    ["one video among audio", [asset("v"), asset("a", { type: "audio" })], { sourcePath: "/v.mp4", mediaId: "v" }],
    ["an unresolved second video does not count", [asset("v"), asset("w", { sourceStatus: "unresolved" })], "v"],
    ["two videos", [asset("v"), asset("w")], null],
    ["no file", [asset("v", { sourcePath: undefined })], null],
    ["nothing", [], null],
  ])("%s", (_, assets, expected) => {
    const found = soleVideoFile(assets as MediaAsset[]);
    if (typeof expected === "string") expect(found?.mediaId).toBe(expected);
    else expect(found).toEqual(expected);
  });
});
