import { describe, expect, it } from "vitest";
import { cue } from "../../../editor_core/testing/fixtures";
import { cuesByGroup } from "./dub_sources";
import { insertSlot, templateCue } from "./insert_slot";

describe("insertSlot", () => {
  it.each([
    ["between two takes", { start: 0, end: 2 }, { start: 3, end: 4 }, { start: 2, end: 3 }],
    ["a gap under 0.4 s", { start: 0, end: 2 }, { start: 2.39, end: 4 }, null],
    ["a gap of exactly 0.4 s", { start: 0, end: 2 }, { start: 2.4, end: 4 }, { start: 2, end: 2.4 }],
    ["before the first take at 5 s", null, { start: 5, end: 6 }, { start: 3.5, end: 5 }],
    ["before the first take at 0.8 s", null, { start: 0.8, end: 2 }, { start: 0, end: 0.8 }],
    ["before the first take at 0.3 s", null, { start: 0.3, end: 2 }, null],
    ["after the last take", { start: 7, end: 9 }, null, { start: 9, end: 10.5 }],
    ["with no take", null, null, null],
  ])("%s", (_, prev, next, slot) => {
    expect(insertSlot(prev, next)).toEqual(slot);
  });

  it("copies the first cue of the previous take's last group, else of the next take's first group", () => {
    const cues = cuesByGroup([
      cue("b", 2, 1, { clauseGroupId: "g1" }),
      cue("a", 1, 1, { clauseGroupId: "g1" }),
      cue("c", 5, 1, { clauseGroupId: "g2" }),
    ]);
    expect(templateCue(cues, "g1", "g2")?.id).toBe("a");
    expect(templateCue(cues, "gone", "g2")?.id).toBe("c");
    expect(templateCue(cues, null, "gone")).toBeNull();
  });
});
