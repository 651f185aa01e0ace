import { describe, expect, it } from "vitest";
import type { TextElement, TimelineTrack } from "../model";
import {
  applyStyleToTracks,
  applySubtitleStyle,
  defaultSubtitleStyle,
  formatBackgroundRgba,
  parseBackgroundColor,
  sourceCueY,
  translationCueY,
} from "./cue_style";
import { createSubtitleJobsStore, projectSubtitleTrackIds } from "./subtitle_jobs";
import { createSubtitleSegmentationStore, parseCharsPerLineField, parseMaxLinesField } from "./subtitle_segmentation";
import { createSubtitleStyleStore } from "./subtitle_style";

describe("subtitle-segmentation", () => {
  it.each([
    ["ja-JP", 25],
    ["pt_BR", 42],
    ["auto", 42],
    ["th", 38],
    ["xx", 42],
    ["jpn", 25],
  ])("%s has %i characters per line", (code, chars) => {
    expect(createSubtitleSegmentationStore().getState().getMaxCharsPerLine(code)).toBe(chars);
  });

  it("clamps overrides and lines, and builds the request config", () => {
    const store = createSubtitleSegmentationStore();
    store.getState().setCharsPerLineOverride("ja", 200);
    store.getState().setMaxLines(5);
    const s = store.getState();
    expect(s.getMaxCharsPerLine("ja-JP")).toBe(80);
    expect(s.maxLines).toBe(2);
    expect(s.getCharBudget("ja")).toBe(160);
    expect(s.buildSegmentationConfig("ja", { maxCues: 3 })).toEqual({
      sourceLanguage: "ja",
      maxLines: 2,
      maxCharsPerLine: 80,
      maxCues: 3,
    });
    store.getState().resetCharsPerLineOverride("ja");
    expect(store.getState().getMaxCharsPerLine("ja")).toBe(25);
  });

  it("lines field ignores non-numbers and clamps", () => {
    expect(parseMaxLinesField("abc")).toBeNull();
    expect(parseMaxLinesField("5")).toBe(2);
    expect(parseMaxLinesField("0")).toBe(1);
    expect(parseCharsPerLineField("x", 42)).toBeNull();
    expect(parseCharsPerLineField("42", 42)).toBeNull();
    expect(parseCharsPerLineField("500", 42)).toBe(80);
  });
});

describe("cue style rules", () => {
  it.each([
    ["rgba(300, 0, 0, 1.5)", { enabled: true, color: "#FF0000", opacity: 1 }],
    ["RGB(1,2,3)", { enabled: true, color: "#010203", opacity: 1 }],
    ["rgba( 16 , 32 , 48 , 0.25 )", { enabled: true, color: "#102030", opacity: 0.25 }],
    ["#abcdef", { enabled: true, color: "#ABCDEF", opacity: 1 }],
    ["transparent", { enabled: false, color: "#000000", opacity: 0.75 }],
    ["hsl(1, 2%, 3%)", { enabled: true, color: "#000000", opacity: 0.75 }],
    ["rgb(1000, 0, 0)", { enabled: true, color: "#000000", opacity: 0.75 }],
  ])("parses %s", (text, expected) => {
    expect(parseBackgroundColor(text, 0.75)).toEqual(expected);
  });

  it("formats rgba with a rounded alpha", () => {
    expect(formatBackgroundRgba({ enabled: true, color: "#FF8000", opacity: 1 / 3 })).toBe("rgba(255, 128, 0, 0.333)");
    expect(formatBackgroundRgba({ enabled: true, color: "#000000", opacity: 1 })).toBe("rgba(0, 0, 0, 1)");
    expect(formatBackgroundRgba({ enabled: false, color: "#000000", opacity: 1 })).toBe("transparent");
  });

  it.each([
    [1080, 378, 454],
    [720, 252, 302],
    [0, 378, 454],
  ])("canvas %i puts cues at %i and %i", (h, source, translation) => {
    expect(sourceCueY(h)).toBe(source);
    expect(translationCueY(h)).toBe(translation);
  });

  const cue = (id: string): TextElement => ({
    id,
    name: "Subtitle",
    type: "text",
    content: "hi",
    startTime: 0,
    duration: 1,
    trimStart: 0,
    trimEnd: 0,
    opacity: 0.5,
    transform: { scale: 1, position: { x: 12, y: 1 }, rotate: 0 },
  });

  it("applies a style to source and translation tracks", () => {
    const style = {
      ...defaultSubtitleStyle({ width: 1920, height: 1080 }),
      positionY: -300,
      backgroundColor: "#102030",
      opacity: 0.5,
    };
    const tracks: TimelineTrack[] = [
      { id: "s", name: "Subtitles", type: "text", elements: [cue("a")] },
      { id: "t", name: "Translation", type: "text", elements: [cue("b")] },
      { id: "o", name: "Text", type: "text", elements: [cue("c")] },
    ];
    const out = applyStyleToTracks(tracks, style, new Set(["s"]), new Set(["t"]), 76);
    const [s, t, o] = out.map((tr) => tr.elements[0] as TextElement);
    expect(s.transform?.position).toEqual({ x: 0, y: -300 });
    expect(t.transform?.position).toEqual({ x: 0, y: -376 });
    expect(o).toBe(tracks[2].elements[0]);
    expect(s.backgroundColor).toBe("rgba(16, 32, 48, 0.5)");
    expect(s.opacity).toBe(0.5);
    expect(applyStyleToTracks(tracks, style, new Set(), new Set(), 76)).toBe(tracks);
    expect(applySubtitleStyle(cue("d"), { ...style, backgroundColor: "transparent" }).backgroundColor).toBe(
      "transparent",
    );
  });

  it("keeps per-project styles with a default for the canvas", () => {
    const store = createSubtitleStyleStore();
    expect(store.getState().getProjectStyle("p", { width: 1280, height: 720 }).positionY).toBe(252);
    const style = { ...defaultSubtitleStyle({ width: 1, height: 1080 }), fontSize: 40 };
    store.getState().setProjectStyle("p", style);
    expect(store.getState().getProjectStyle("p", { width: 1280, height: 720 })).toEqual(style);
  });
});

describe("subtitle-jobs", () => {
  it("ignores repeated list entries and absent removals", () => {
    const store = createSubtitleJobsStore();
    const s = () => store.getState();
    const job = (startedAt: string) => ({
      jobId: "j1",
      jobIdentityHash: "h",
      mediaFingerprint: "f",
      subtitleOptionsHash: "o",
      projectId: "p",
      mediaId: "m",
      startedAt,
    });
    s().addToList("activeJobs", job("a"));
    s().addToList("activeJobs", job("b"));
    expect(s().activeJobs).toEqual([job("a")]);
    const before = s().pendingTranslations;
    s().removeEntry("pendingTranslations", "nope");
    expect(s().pendingTranslations).toBe(before);
    s().setTranslateGroupInflight("t", "g", true);
    s().setTranslateGroupInflight("t", "g", true);
    expect(s().inflightTranslateGroups).toEqual(["t:g"]);
    s().setTranslateGroupInflight("t", "g", false);
    expect(s().inflightTranslateGroups).toEqual([]);
  });

  it("derives a project's source and translation tracks", () => {
    const store = createSubtitleJobsStore();
    const base = { jobId: "j", mediaFingerprint: "f", sourceLanguage: "en" };
    store
      .getState()
      .setTrackMapping("p", "m1", { ...base, trackId: "s1", translationTrackId: "t1", mediaId: "m1", projectId: "p" });
    store.getState().setTrackMapping("q", "m2", { ...base, trackId: "s2", mediaId: "m2", projectId: "q" });
    const ids = projectSubtitleTrackIds(store.getState().subtitleTrackMap, "p");
    expect([...ids.source]).toEqual(["s1"]);
    expect([...ids.translation]).toEqual(["t1"]);
    expect(store.getState().getTrackMapping("q", "m2")?.trackId).toBe("s2");
  });
});
