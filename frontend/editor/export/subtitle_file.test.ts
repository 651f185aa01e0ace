import { describe, expect, it } from "vitest";
import { buildSubtitleFile, cueTextForMode, formatTimestamp } from "./subtitle_file";

describe("formatTimestamp", () => {
  it.each([
    [0.0005, ",", "00:00:00,001"],
    [1.2344, ".", "00:00:01.234"],
    [3599.9999, ",", "01:00:00,000"],
    [360000 + 62.5, ".", "100:01:02.500"],
  ] as const)("%s s with %s", (seconds, separator, text) => {
    expect(formatTimestamp(seconds, separator)).toBe(text);
  });
});

describe("cueTextForMode", () => {
  it.each([
    ["source", "Hi", "Hola", "Hi"],
    ["translation", "Hi", "Hola", "Hola"],
    ["translation", "Hi", "", "Hi"],
    ["bilingual", "Hi", "Hola", "Hi\nHola"],
    ["bilingual", "Hi", " ", "Hi"],
    ["bilingual", "", "Hola", "Hola"],
    ["source", "one\r\n\r\ntwo\n", "", "one\ntwo"],
  ] as const)("%s of %j and %j", (mode, source, translation, text) => {
    expect(cueTextForMode(source, translation, mode)).toBe(text);
  });
});

describe("buildSubtitleFile", () => {
  const cues = [
    { startTime: 0.0005, endTime: 1.2344, text: "x < y > z & a --> b" },
    { startTime: 2, endTime: 3, text: "  " },
    { startTime: 3, endTime: 4, text: "line one\n\nline two" },
  ];

  it("writes SRT text as typed, numbered without gaps", () => {
    expect(buildSubtitleFile(cues, "srt")).toBe(
      "1\n00:00:00,001 --> 00:00:01,234\nx < y > z & a --> b\n\n2\n00:00:03,000 --> 00:00:04,000\nline one\nline two\n",
    );
  });

  it("escapes WebVTT markup", () => {
    expect(buildSubtitleFile(cues, "vtt")).toBe(
      "WEBVTT\n\n1\n00:00:00.001 --> 00:00:01.234\nx &lt; y &gt; z &amp; a --&gt; b\n\n2\n00:00:03.000 --> 00:00:04.000\nline one\nline two\n",
    );
  });

  it.each([
    ["srt", ""],
    ["vtt", "WEBVTT\n"],
  ] as const)("writes %s without cues as %j", (format, text) => {
    expect(buildSubtitleFile([], format)).toBe(text);
  });
});
