import { describe, expect, it } from "vitest";
import type { TextElement } from "../../editor_core/model";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack } from "../../editor_core/testing/fixtures";
import { fakeTextAdapter } from "../group_text/testing";
import { afterAddBelow, placeholderTranslationCue, splitCue, translationAfterMerge } from "./structural_edits";

const at = (id: string, start: number, duration: number, content: string, group?: string): TextElement =>
  cue(id, start, duration, { content, clauseGroupId: group });
const view = (cues: TextElement[]) => cues.map((c) => [c.content, c.startTime, c.duration, c.clauseGroupId]);
const text = {
  joinCueTexts: (texts: string[]) => fakeTextAdapter.joinTexts(texts),
  alignTextToCount: (t: string, n: number) => fakeTextAdapter.alignTextToCount(t, n, null),
};
const config = { sourceLanguage: "es", maxLines: 2, maxCharsPerLine: 42 };

describe("split with a translation", () => {
  it("cuts the translation in proportion and lands with the split in one undo", async () => {
    const port = fakePort((command, args) => {
      if (command !== "split_subtitle_cue_at_caret") return null;
      expect(args.caretIndex).toBe(5);
      return {
        ok: true,
        elements: [at("s", 0, 2, "Hello"), at("n", 2, 3, "there")],
        nextSelectedElementId: "n",
        reason: null,
      };
    });
    const { core } = editorWith(
      [textTrack("t", [at("s", 0, 5, "Hello there")]), textTrack("tr", [at("x", 0, 5, "abcd efghij")]), mainTrack()],
      { port },
    );
    const result = await splitCue(
      { core, trackId: "t", translationTrackId: "tr", cueId: "s", frameDuration: 0.04, timelineEnd: 10 },
      5,
      null,
    );
    expect(result.ok).toBe(true);
    expect(view(core.subtitle.getCuesForTrack("tr"))).toEqual([
      ["abcd", 0, 2, undefined],
      ["efghij", 2, 3, undefined],
    ]);
    expect(core.subtitle.getCuesForTrack("tr")[0].id).toBe("x");
    core.command.undo();
    expect(view(core.subtitle.getCuesForTrack("t"))).toEqual([["Hello there", 0, 5, undefined]]);
    expect(view(core.subtitle.getCuesForTrack("tr"))).toEqual([["abcd efghij", 0, 5, undefined]]);
  });
});

describe("translationAfterMerge", () => {
  const source = [at("a", 0, 1, "One", "g1"), at("b", 1, 1, "two", "g2"), at("c", 2, 1, "three", "g2")];

  it("realigns both groups' translations onto the merged group's cues", async () => {
    const merged = [at("a", 0, 2, "One two", "g1"), at("c", 2, 1, "three", "g1")];
    const translation = [at("x", 0, 1, "Uno", "g1"), at("y", 1, 2, "dos tres", "g2"), at("z", 5, 1, "otro", "g9")];
    const next = await translationAfterMerge({
      text,
      sourceBefore: source,
      result: merged,
      cue: source[0],
      translation,
      config,
    });
    expect(view(next!)).toEqual([
      ["Uno dos", 0, 2, "g1"],
      ["tres", 2, 1, "g1"],
      ["otro", 5, 1, "g9"],
    ]);
  });

  it("leaves the translation alone without a translation language", async () => {
    const next = await translationAfterMerge({
      text,
      sourceBefore: source,
      result: [],
      cue: source[0],
      translation: [at("x", 0, 1, "Uno", "g1")],
      config: null,
    });
    expect(next).toBeNull();
  });

  it.each([
    [
      "two translations join with one blank",
      [at("x", 1, 1, "dos", "g2"), at("y", 2, 1, "tres", "g2")],
      [["dos tres", 1, 2, "g2"]],
    ],
    [
      "one translation shown by both keeps its text once",
      [at("x", 1, 2, "dos tres", "g2")],
      [["dos tres", 1, 2, "g2"]],
    ],
  ])("within one group: %s", async (_name, translation, expected) => {
    const next = await translationAfterMerge({
      text,
      sourceBefore: source,
      result: [],
      cue: source[1],
      translation,
      config,
    });
    expect(view(next!)).toEqual(expected);
  });
});

describe("afterAddBelow", () => {
  const translation = [at("x", 0, 2, "Uno dos", "g"), at("y", 5, 1, "Otro", "h")];

  it("adds a blank translation for a cue added inside a group", () => {
    const result = [at("a", 0, 1, "One", "g"), at("new", 1, 0.5, "", "g"), at("b", 1.5, 1, "two", "g")];
    const next = afterAddBelow(result, "new", translation);
    expect(view(next.translation!)).toEqual([
      ["Uno dos", 0, 2, "g"],
      ["", 1, 0.5, "g"],
      ["Otro", 5, 1, "h"],
    ]);
  });

  it("makes a cue added after a group's last cue a group of its own", () => {
    const result = [at("a", 0, 1, "One", "g"), at("new", 1, 0.5, "", "g"), at("c", 5, 1, "Other", "h")];
    const next = afterAddBelow(result, "new", translation);
    expect(next.translation).toBeNull();
    const added = next.source.find((c) => c.id === "new")!;
    expect(added.clauseGroupId).not.toBe("g");
    expect(added.clauseGroupId).not.toBe("h");
  });
});

describe("placeholderTranslationCue", () => {
  it.each([
    [378, 1080, 454],
    [-378, 1080, -454],
    [0, 0, 454],
  ])("from y %i on height %i sits at %i", (y, height, expected) => {
    const source = at("s", 0, 1, "x");
    source.transform = { scale: 1, position: { x: 0, y }, rotate: 0 };
    const made = placeholderTranslationCue(source, "hola", height);
    expect([made.name, made.content, made.transform?.position.y]).toEqual(["Translation", "hola", expected]);
    expect(made.id).not.toBe("s");
  });
});
