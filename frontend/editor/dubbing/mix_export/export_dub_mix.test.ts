import { describe, expect, it } from "vitest";
import type { DubTake } from "../../../editor_core/dubbing/types";
import { clauseGroup, voicedTake } from "../../../editor_core/testing/fixtures";
import { canExportDubMix, exportDubMix, type DubMixDeps, type DubMixInput } from "./export_dub_mix";

const group = clauseGroup;
const take = voicedTake;
const input = (takes: DubTake[], extra: Partial<DubMixInput> = {}): DubMixInput => ({
  projectName: "Harbour",
  dubbingData: { m1: { speakerVoices: {}, takes } },
  clauseGroups: { m1: [group("a", 0.4), group("b", 2.0005), group("c", 5)] },
  durationSec: 30.0004,
  ...extra,
});

function run(
  project: DubMixInput | null,
  answers: { path?: string | null; refusal?: unknown } = {},
): Promise<{ log: unknown[][] }> {
  const log: unknown[][] = [];
  const deps: DubMixDeps = {
    input: () => project,
    pickSavePath: async (options) => {
      log.push(["dialog", options]);
      return answers.path === undefined ? "/home/u/out.mp3" : answers.path;
    },
    exportAudio: async (args) => {
      log.push(["export", args]);
      if (answers.refusal !== undefined) throw answers.refusal;
      return null;
    },
    toast: (...args) => void log.push(["toast", ...args]),
  };
  return exportDubMix(deps).then(() => ({ log }));
}

const FILTERS = [
  { name: "WAV audio", extensions: ["wav"] },
  { name: "MP3 audio", extensions: ["mp3"] },
];

describe("dub mix export", () => {
  it("mixes the takes with audio, stale ones after a warning, over the timeline's length", async () => {
    const project = input([
      take("a"),
      take("b", { status: "stale" }),
      take("c", { status: "generating" }),
      take("x", { status: "stale", audioArtifactPath: undefined }),
    ]);
    expect(canExportDubMix(project)).toBe(true);
    expect((await run(project)).log).toEqual([
      ["toast", "warning", "2 takes stale — regenerate for up-to-date audio"],
      ["dialog", { defaultPath: "Harbour-dub.wav", filters: FILTERS }],
      [
        "export",
        {
          segments: [
            { audioPath: "/data/a.mp3", startMs: 400 },
            { audioPath: "/data/b.mp3", startMs: 2001 },
          ],
          totalDurationMs: 30000,
          outputPath: "/home/u/out.mp3",
        },
      ],
      ["toast", "success", "Dub audio exported"],
    ]);
  });

  it.each<[string, DubMixInput | null, { path?: string | null; refusal?: unknown }, unknown[][]]>([
    ["no open project", null, {}, []],
    [
      "no take with audio: the error, no dialog",
      input([take("a", { status: "failed" }), take("b", { audioArtifactPath: undefined })]),
      {},
      [["toast", "error", "No generated dub audio to export"]],
    ],
    [
      "one stale take, dialog cancelled: nothing written",
      input([take("a", { status: "stale" })], { projectName: "" }),
      { path: null },
      [
        ["toast", "warning", "1 take stale — regenerate for up-to-date audio"],
        ["dialog", { defaultPath: "dub-dub.wav", filters: FILTERS }],
      ],
    ],
  ])("%s", async (_, project, answers, expected) => {
    expect((await run(project, answers)).log).toEqual(expected);
    if (project) expect(canExportDubMix(project)).toBe(expected.some((e) => e[0] === "dialog"));
  });

  it.each([
    ["a refusal of the program", new Error("Invalid export path: the file name must end in .wav or .mp3")],
    ["a thrown text", "ffmpeg exited with error: boom"],
  ])("%s reaches the toast unchanged", async (_, refusal) => {
    const { log } = await run(input([take("a")]), { refusal });
    const text = typeof refusal === "string" ? refusal : refusal.message;
    expect(log.at(-1)).toEqual(["toast", "error", "Failed to export dub audio", text]);
    expect(log.filter((e) => e[0] === "toast")).toHaveLength(1);
  });
});
