import { describe, expect, it } from "vitest";
import { cue } from "../../editor_core/testing/fixtures";
import { assembleCueList, filterCueList, refreshItems } from "./cue_list";

const tracks: Record<string, ReturnType<typeof cue>[]> = {
  a: [cue("a1", 0, 1, { content: "Alpha" }), cue("a2", 4, 1, { content: "Gamma " })],
  b: [cue("b1", 2, 1, { content: "beta gamma" })],
  tr: [cue("t1", 0, 1, { content: "Alfa" })],
};
const items = assembleCueList(["a", "tr", "b"], [{ trackId: "a", translationTrackId: "tr" }], (id) => tracks[id]);

describe("assembleCueList", () => {
  it("interleaves listed tracks by start, numbered as one list, with their translations", () => {
    expect(items.map((i) => [i.index, i.element.id, i.translationTrackId, i.translationElement?.id])).toEqual([
      [1, "a1", "tr", "t1"],
      [2, "b1", undefined, undefined],
      [3, "a2", "tr", undefined],
    ]);
  });

  it.each([
    ["", ["a1", "b1", "a2"]],
    ["GAMMA", ["b1", "a2"]],
    ["gamma ", ["a2"]],
  ])("filters by %j", (search, ids) => {
    expect(filterCueList(items, search).map((i) => i.element.id)).toEqual(ids);
  });

  it("re-reads only the edited items", () => {
    const edited = { ...tracks.tr[0], content: "Alfa!" };
    const next = refreshItems(items, ["t1"], (id) => (id === "t1" ? edited : null));
    expect(next[0].translationElement).toBe(edited);
    expect(next[1]).toBe(items[1]);
    expect(refreshItems(items, ["zz"], () => null)).toBe(items);
  });
});
