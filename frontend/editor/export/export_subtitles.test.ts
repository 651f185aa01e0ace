import { describe, expect, it, vi } from "vitest";
import type { TextElement } from "../../editor_core/model";
import { cue, textTrack } from "../../editor_core/testing/fixtures";
import type { MergeOptions } from "../presentation";
import { collectExportCues, exportAvailability, exportSubtitles, type ExportInput } from "./export_subtitles";
import { buildSubtitleFile, type ExportMode, type SubtitleFormat } from "./subtitle_file";

const options = (enabled: boolean): MergeOptions => ({
  enabled,
  minCueMs: 1000,
  maxCueMs: 6000,
  maxLines: 2,
  maxCharsPerLine: 42,
  hardPauseMs: 800,
  speakerSeparator: " / ",
});
const at = (id: string, start: number, duration: number, content: string, group?: string): TextElement =>
  cue(id, start, duration, { content, clauseGroupId: group });
const mapping = { trackId: "src", translationTrackId: "tr", sourceLanguage: "en", translationLanguage: "es" };

// Blank lines, markup characters, an arrow, a zero-length cue, a blank cue and one past 100 hours.
const golden: ExportInput = {
  tracks: [
    textTrack("src", [
      at("a", 0.0005, 1.2339, "Tom & Jerry, ", "g1"),
      at("b", 2, 1, "x < y > z", "g2"),
      at("c", 3, 1, "first line\n\nsecond line", "g3"),
      at("d", 5, 0, "a --> b", "g4"),
      at("e", 6, 1, "   ", "g5"),
      at("f", 360001, 1.5, "late", "g6"),
    ]),
    textTrack("tr", [
      at("ta", 0.0005, 1.2339, "Tom y Jerry", "g1"),
      at("tc", 3, 1, "primera\r\n\r\nsegunda", "g3"),
      at("td", 5, 0, "a --> b es", "g4"),
      at("tf", 360001, 1.5, "tarde", "g6"),
    ]),
  ],
  mappings: [mapping],
  speakerOf: () => undefined,
  mergeOptions: () => options(false),
  textOptions: { stripTrailingClausePunctuation: true },
};

const TIMES = [
  [0.001, 1.234],
  [2, 3],
  [3, 4],
  [5, 5],
  [360001, 360002.5],
];
const TEXTS: Record<ExportMode, string[]> = {
  source: ["Tom & Jerry", "x < y > z", "first line\nsecond line", "a --> b", "late"],
  translation: ["Tom y Jerry", "x < y > z", "primera\nsegunda", "a --> b es", "tarde"],
  bilingual: [
    "Tom & Jerry\nTom y Jerry",
    "x < y > z",
    "first line\nsecond line\nprimera\nsegunda",
    "a --> b\na --> b es",
    "late\ntarde",
  ],
};

describe("golden export files", () => {
  const modes: ExportMode[] = ["source", "translation", "bilingual"];
  const formats: SubtitleFormat[] = ["srt", "vtt"];

  it.each(modes.flatMap((mode) => formats.map((format) => [mode, format] as const)))(
    "%s as %s",
    async (mode, format) => {
      const text = buildSubtitleFile(collectExportCues(golden, mode), format);
      await expect(text).toMatchFileSnapshot(`./golden/${mode}.${format}`);
    },
  );

  it("records what the files must read back as", async () => {
    const expected = Object.fromEntries(
      (["source", "translation", "bilingual"] as const).map((mode) => [
        mode,
        TEXTS[mode].map((text, i) => ({ start: TIMES[i][0], end: TIMES[i][1], text })),
      ]),
    );
    await expect(JSON.stringify(expected, null, 2) + "\n").toMatchFileSnapshot("./golden/expected.json");
  });
});

describe("collectExportCues", () => {
  it("exports a merged short cue once, spanning both", () => {
    const input: ExportInput = {
      ...golden,
      tracks: [textTrack("t", [at("a", 0, 0.5, "Yes."), at("b", 0.6, 2, "I know.")])],
      mappings: [],
      mergeOptions: () => options(true),
    };
    const file = buildSubtitleFile(collectExportCues(input, "source"), "srt");
    expect(file).toBe("1\n00:00:00,000 --> 00:00:02,600\nYes. I know.\n");
  });

  it("interleaves two tracks by start and pairs a groupless cue by its start", () => {
    const input: ExportInput = {
      ...golden,
      tracks: [
        textTrack("one", [at("a", 0, 1, "A"), at("c", 4, 1, "C")]),
        textTrack("two", [at("b", 2, 1, "B")]),
        textTrack("tr", [at("x", 4, 1, "Ce")]),
      ],
      mappings: [{ ...mapping, trackId: "one" }],
    };
    expect(collectExportCues(input, "bilingual").map((c) => c.text)).toEqual(["A", "B", "C\nCe"]);
    expect(exportAvailability(input.tracks, input.mappings)).toEqual({ hasSubtitles: true, hasTranslations: true });
    expect(exportAvailability([textTrack("tr", [at("x", 4, 1, "Ce")])], input.mappings)).toEqual({
      hasSubtitles: false,
      hasTranslations: false,
    });
  });
});

describe("exportSubtitles", () => {
  const deps = (path: string | null, write = vi.fn(async () => {})) => {
    const toast = vi.fn();
    const pickSavePath = vi.fn(async (_options: { defaultPath?: string }) => path);
    return {
      toast,
      pickSavePath,
      write,
      deps: { input: () => golden, projectName: "", shell: { pickSavePath, writeTextFile: write }, toast },
    };
  };

  it("writes the file and tells so", async () => {
    const d = deps("/out/a.vtt");
    await exportSubtitles({ ...d.deps, projectName: "Trip" }, { format: "vtt", mode: "bilingual" });
    expect(d.pickSavePath).toHaveBeenCalledWith({
      defaultPath: "Trip.vtt",
      filters: [{ name: "WebVTT Subtitle", extensions: ["vtt"] }],
    });
    expect(d.write).toHaveBeenCalledWith(
      "/out/a.vtt",
      buildSubtitleFile(collectExportCues(golden, "bilingual"), "vtt"),
    );
    expect(d.toast).toHaveBeenCalledWith("success", "Subtitles exported");
  });

  it("writes nothing and says nothing when the dialog is cancelled", async () => {
    const d = deps(null);
    await exportSubtitles(d.deps, { format: "srt" });
    expect(d.pickSavePath.mock.calls[0][0]).toMatchObject({ defaultPath: "subtitles.srt" });
    expect(d.write).not.toHaveBeenCalled();
    expect(d.toast).not.toHaveBeenCalled();
  });

  it.each([
    [new Error("Permission denied"), "Permission denied"],
    [{}, "Unknown error"],
  ])("reports a failed write", async (error, description) => {
    const d = deps(
      "/out/a.srt",
      vi.fn(() => Promise.reject(error)),
    );
    await exportSubtitles(d.deps, { format: "srt" });
    expect(d.toast).toHaveBeenCalledWith("error", "Failed to export subtitles", description);
  });
});
