import { describe, expect, it, vi } from "vitest";
import type { DubTake } from "../../../editor_core/dubbing/types";
import type { TimelineTrack } from "../../../editor_core/model";
import { editorWith, fakePort } from "../../../editor_core/testing/editor_harness";
import { clauseGroup, mainTrack, mediaAsset, project, voicedTake } from "../../../editor_core/testing/fixtures";
import { editorClipCollector } from "./audio_collector";

const group = (id: string, start: number) => ({ ...clauseGroup(id, start), envelope: { start, end: start + 2 } });
const take = (id: string, extra: Partial<DubTake> = {}) =>
  voicedTake(id, {
    targetDurationMs: 2000,
    actualDurationMs: 1500,
    audioArtifactPath: `/data/dub/${id}.mp3`,
    ...extra,
  });

function setup(takes: DubTake[], unreadable: string[] = []) {
  // The first take's check answers last: the clips still come in take order.
  const port = fakePort(async (command, args) => {
    if (command !== "get_local_file_info") throw new Error(`unexpected ${command}`);
    const path = args.path as string;
    if (path.endsWith("a.mp3")) await new Promise((r) => setTimeout(r, 5));
    if (unreadable.some((u) => path.includes(u))) throw new Error("Failed to read file metadata");
    return { size: 10, lastModified: 0 };
  });
  const music: TimelineTrack = {
    id: "music",
    name: "Music",
    type: "audio",
    elements: [
      { id: "song", name: "song", type: "audio", sourceType: "upload", mediaId: "m9", startTime: 1, duration: 4 },
    ],
  } as TimelineTrack;
  const assets = [mediaAsset({ id: "m9", name: "song.wav", type: "audio", sourcePath: "/home/u/song.wav" })];
  const { core } = editorWith([mainTrack()], { port, assets });
  core.project.setActiveProject(
    project([mainTrack(), music], {
      clauseGroups: { m1: ["a", "b", "c", "d", "e", "f"].map((id, i) => group(id, i * 3 + 0.5)) },
      dubbingData: { m1: { speakerVoices: {}, takes } },
    }),
  );
  let audible = true;
  const collect = editorClipCollector(core, () => audible);
  const args = {
    tracks: core.timeline.getTracks(),
    mediaAssets: core.media.getAssets(),
    excludeMediaIds: new Set<string>(),
  };
  return { core, port, collect: () => collect(args), setAudible: (v: boolean) => (audible = v) };
}

describe("dub clips", () => {
  it("gives each take with readable audio a clip at its first group, in take order", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { collect, port } = setup(
      [
        take("a", { clauseGroupIds: ["a", "b"] }),
        take("c", { status: "stale", actualDurationMs: undefined }),
        take("d", { status: "generating" }),
        take("e", { actualDurationMs: 0, targetDurationMs: 0 }),
        take("f"),
      ],
      ["f.mp3"],
    );
    expect(await collect()).toEqual([
      {
        id: "dub:m1:a",
        sourceKey: "dub:/data/dub/a.mp3",
        path: "/data/dub/a.mp3",
        startTime: 0.5,
        duration: 1.5,
        trimStart: 0,
        trimEnd: 0,
        muted: false,
      },
      expect.objectContaining({ id: "dub:m1:c", startTime: 6.5, duration: 2 }),
    ]);
    // A take of no length is never looked for; the unreadable one was.
    expect(port.calls.map(([, a]) => a.path)).toEqual(["/data/dub/a.mp3", "/data/dub/c.mp3", "/data/dub/f.mp3"]);
  });

  it("an unreadable take is looked for again on the next load, a readable one is not", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { collect, port, core } = setup([take("a"), take("b")], ["b.mp3"]);
    expect((await collect()).map((c) => c.id)).toEqual(["dub:m1:a"]);
    expect((await collect()).map((c) => c.id)).toEqual(["dub:m1:a"]);
    expect(port.calls.filter(([, a]) => a.path === "/data/dub/b.mp3")).toHaveLength(2);
    expect(port.calls.filter(([, a]) => a.path === "/data/dub/a.mp3")).toHaveLength(1);
    // A newly stored take is dropped from the cache, so its file is checked again.
    core.clipSources.forgetLocal("/data/dub/a.mp3");
    await collect();
    expect(port.calls.filter(([, a]) => a.path === "/data/dub/a.mp3")).toHaveLength(2);
  });

  it("plays the timeline's clips, not the dub, while dub audio is not audible", async () => {
    const { collect, setAudible, port } = setup([take("a")]);
    setAudible(false);
    expect((await collect()).map((c) => [c.id, c.path])).toEqual([["song", "/home/u/song.wav"]]);
    expect(port.calls).toEqual([]);
    setAudible(true);
    expect((await collect()).map((c) => c.id)).toEqual(["dub:m1:a"]);
  });
});
