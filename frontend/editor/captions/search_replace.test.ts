import { describe, expect, it } from "vitest";
import type { ClauseGroupRecord } from "../../editor_core/model";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack } from "../../editor_core/testing/fixtures";
import { fakeTextCommands } from "../group_text/testing";
import { assembleCueList } from "./cue_list";
import { commitReplacements, replaceEvery, replaceFirst } from "./search_replace";

describe("replaceFirst and replaceEvery", () => {
  it.each([
    ["the Turkish dotted capital keeps the text aligned", "İstanbul güzel", "güzel", "büyük", "İstanbul büyük"],
    ["a case-only change counts", "hello", "HELLO", "Hello", "Hello"],
    ["an empty replacement trims what is left", "um, well", "um,", "", "well"],
    ["the replacement is literal", "cost", "cost", "$& $$", "$& $$"],
    ["special characters are searched as typed", "a+b (c)", "(c)", "d", "a+b d"],
    ["no occurrence", "hello", "bye", "x", null],
  ])("replaceFirst: %s", (_name, content, search, replacement, expected) => {
    expect(replaceFirst(content, search, replacement)).toBe(expected);
  });

  it.each([
    ["every occurrence, any case", "Yes yes YES", "yes", "no", "no no no"],
    ["$& inserts the match and $$ a dollar", "cost", "cost", "[$&] $$", "[cost] $"],
  ])("replaceEvery: %s", (_name, content, search, replacement, expected) => {
    expect(replaceEvery(content, search, replacement)).toBe(expected);
  });
});

describe("commitReplacements", () => {
  const record: ClauseGroupRecord = {
    id: "g",
    mediaId: "m",
    envelope: { start: 0, end: 2 },
    sentenceIndex: 0,
    revision: 1,
    sourceText: "red car red bus",
  };
  const setUp = () => {
    const { core } = editorWith(
      [
        textTrack("t", [
          cue("a", 0, 1, { content: "red car", clauseGroupId: "g" }),
          cue("b", 1, 1, { content: "red bus", clauseGroupId: "g" }),
          cue("c", 2, 1, { content: "red sky" }),
        ]),
        mainTrack(),
      ],
      { port: fakePort(fakeTextCommands) },
    );
    core.subtitle.setClauseGroupsForMedia({ mediaId: "m", records: [record] });
    const items = assembleCueList(["t"], [], (id) => core.subtitle.getCuesForTrack(id));
    return { core, items };
  };
  const mappings = [{ trackId: "t", mediaId: "m", sourceLanguage: "" }];

  it("commits grouped cues with their record in one undo", async () => {
    const { core, items } = setUp();
    await commitReplacements(
      core,
      items.slice(0, 2).map((item) => ({ item, content: replaceEvery(item.element.content, "red", "blue")! })),
      mappings,
    );
    expect(core.subtitle.getClauseGroupsForMedia("m")[0].sourceText).toBe("blue car blue bus");
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["red car", "red bus", "red sky"]);
  });

  it("updates a batch with a groupless cue cue by cue, in one undo", async () => {
    const { core, items } = setUp();
    await commitReplacements(
      core,
      items.map((item) => ({ item, content: replaceEvery(item.element.content, "red", "blue")! })),
      mappings,
    );
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["blue car", "blue bus", "blue sky"]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0].sourceText).toBe("red car red bus");
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["red car", "red bus", "red sky"]);
  });
});
