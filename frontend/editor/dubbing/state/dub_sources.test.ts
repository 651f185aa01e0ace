import { describe, expect, it } from "vitest";
import type { ClauseGroupRecord } from "../../../editor_core/model";
import type { SubtitleTrackMapping } from "../../../editor_core/stores/subtitle_jobs";
import { chooseMedia, dubTracks, groupTexts, joinTakeText } from "./dub_sources";

const record = (mediaId: string, extra: Partial<ClauseGroupRecord> = {}): ClauseGroupRecord => ({
  id: "g",
  mediaId,
  envelope: { start: 0, end: 1 },
  sentenceIndex: 0,
  revision: 0,
  ...extra,
});

describe("the media item and its tracks", () => {
  it("picks the media item with the most clause groups, the first met on a tie", () => {
    expect(chooseMedia({ a: [record("a")], b: [record("b"), record("b")], c: [record("c"), record("c")] })).toBe("b");
    expect(chooseMedia({ a: [], b: [] })).toBeNull();
    expect(chooseMedia(undefined)).toBeNull();
  });

  it("voices the translation track when there is one, else the source track", () => {
    const mapping = (extra: Partial<SubtitleTrackMapping>): SubtitleTrackMapping => ({
      trackId: "src",
      jobId: "j",
      mediaId: "m",
      projectId: "p",
      mediaFingerprint: "f",
      sourceLanguage: "en",
      ...extra,
    });
    expect(dubTracks({ "p:m": mapping({ translationTrackId: "tr" }) }, "p", "m")).toMatchObject({
      textTrackId: "tr",
      sourceTrackId: "src",
      mapping: { key: "p:m" },
    });
    expect(dubTracks({ "p:m": mapping({}), "q:m": mapping({ projectId: "q", trackId: "x" }) }, "p", "m")).toMatchObject(
      { textTrackId: "src", sourceTrackId: "src" },
    );
    expect(dubTracks({}, "p", "m")).toEqual({ mapping: null, textTrackId: null, sourceTrackId: null });
  });
});

describe("group texts", () => {
  // As the native join: trimmed, blanks left out.
  const joined = (texts: readonly string[]): string | null =>
    texts
      .map((t) => t.trim())
      .filter(Boolean)
      .join("+");
  const pending = (): string | null => null;

  it.each<[string, Partial<ClauseGroupRecord>, string[], string[], typeof joined, string, string]>([
    [
      "the stored translation and source text first",
      { translatedTextByLang: { es: "hola" }, sourceText: "hi" },
      ["a"],
      ["b"],
      joined,
      "hola",
      "hi",
    ],
    [
      "a blank stored text is passed over",
      { translatedTextByLang: { es: "  " }, sourceText: "" },
      ["a", "b"],
      ["c", "d"],
      joined,
      "a+b",
      "c+d",
    ],
    [
      "another language's translation is not used",
      { translatedTextByLang: { fr: "salut" } },
      ["a"],
      [],
      joined,
      "a",
      "",
    ],
    ["one space until the join is known", {}, ["a", "b"], ["c", "d"], pending, "a b", "c d"],
    ["empty translation cues leave the text blank", {}, ["", " "], ["c"], joined, "", "c"],
  ])("%s", (_, extra, textCues, sourceCues, join, text, original) => {
    expect(groupTexts({ group: record("m", extra), language: "es", textCues, sourceCues, joined: join })).toEqual({
      text,
      original,
    });
  });

  it("asks for no join where the stored texts are there", () => {
    const asked: string[][] = [];
    const spy = (texts: readonly string[]) => (asked.push([...texts]), joined(texts));
    const group = record("m", { translatedTextByLang: { es: "hola" }, sourceText: " " });
    expect(groupTexts({ group, language: "es", textCues: ["a"], sourceCues: ["b", "c"], joined: spy })).toEqual({
      text: "hola",
      original: "b+c",
    });
    expect(asked).toEqual([["b", "c"]]);
  });

  it("joins a take's non-empty texts natively, with one space until then", () => {
    expect(joinTakeText(["a", "", "b"], joined)).toBe("a+b");
    expect(joinTakeText(["a", "", "b"], pending)).toBe("a b");
    expect(joinTakeText(["", "a"], pending)).toBe("a");
    expect(joinTakeText([], joined)).toBe("");
  });
});
