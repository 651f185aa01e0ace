// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { MergeOptions } from "./merge_options";
import { presentationCuesByTrack } from "./presentation_tracks";

const cue = (id: string, startTime: number, duration: number, content = id) => ({ id, startTime, duration, content });
const options = (maxCharsPerLine: number): MergeOptions => ({
  enabled: true,
  minCueMs: 1000,
  maxCueMs: 6000,
  maxLines: 1,
  maxCharsPerLine,
  hardPauseMs: 800,
  speakerSeparator: " / ",
});

describe("presentation cues by track", () => {
  it("pairs a source with its translation and merges other tracks with their own language", () => {
    const languages: string[] = [];
    const optionsFor = (source: string, translation?: string) => {
      languages.push(`${source}>${translation ?? ""}`);
      return options(source === "ja" ? 1 : 42);
    };
    const short = [cue("a", 0, 0.5), cue("b", 0.6, 1)];
    const out = presentationCuesByTrack(
      [
        { id: "src", cues: short },
        { id: "tr", cues: [cue("x", 0, 0.5), cue("y", 0.6, 1)] },
        { id: "ja", cues: [cue("c", 0, 0.5), cue("d", 0.6, 1)] },
        { id: "loose", cues: [cue("e", 0, 0.5), cue("f", 0.6, 1)] },
      ],
      [
        { trackId: "src", translationTrackId: "tr", sourceLanguage: "en", translationLanguage: "de" },
        { trackId: "ja", sourceLanguage: "ja" },
      ],
      () => undefined,
      optionsFor,
    );
    expect(Object.fromEntries([...out].map(([id, cues]) => [id, cues.map((c) => c.id)]))).toEqual({
      src: ["a+b"],
      tr: ["x+y"],
      ja: ["c", "d"],
      loose: ["e+f"],
    });
    expect(languages).toEqual(["en>de", "ja>", "auto>"]);
  });
});
