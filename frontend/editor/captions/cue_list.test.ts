import { describe, expect, it } from "vitest";
import { cue } from "../../editor_core/testing/fixtures";
import type { CueListItem } from "./cue_list";
import { assembleCueList, filterCueList, refreshItems, retimeCueList } from "./cue_list";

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

  it("narrows the last search's result when the text grows, and searches every item otherwise", () => {
    const last = { items, search: "Gamm", listed: [items[1]] };
    // A stale result stands in for what the narrowing searches: only b1 may come back from it.
    expect(filterCueList(items, "gamma", last).map((i) => i.element.id)).toEqual(["b1"]);
    expect(filterCueList(items, "amm", last).map((i) => i.element.id)).toEqual(["b1", "a2"]);
    expect(filterCueList([...items], "gamma", last).map((i) => i.element.id)).toEqual(["b1", "a2"]);
    expect(filterCueList(items, "gamma", { ...last, search: " " }).map((i) => i.element.id)).toEqual(["b1", "a2"]);
  });

  it("filters a typed cue by its new text", () => {
    expect(filterCueList(items, "alpha").map((i) => i.element.id)).toEqual(["a1"]);
    const edited = { ...tracks.a[0], content: "Omega" };
    const next = refreshItems(items, ["a1"], (id) => (id === "a1" ? edited : null));
    expect(filterCueList(next, "alpha")).toEqual([]);
    expect(filterCueList(next, "OMEGA").map((i) => i.element.id)).toEqual(["a1"]);
  });

  it("re-reads only the edited items", () => {
    const edited = { ...tracks.tr[0], content: "Alfa!" };
    const next = refreshItems(items, ["t1"], (id) => (id === "t1" ? edited : null));
    expect(next[0].translationElement).toBe(edited);
    expect(next[1]).toBe(items[1]);
    expect(refreshItems(items, ["zz"], () => null)).toBe(items);
  });
});

describe("retimeCueList", () => {
  type Cue = ReturnType<typeof cue>;
  // Source "a" with translation "tr" (one grouped pair, the rest paired by start), and "b" without one.
  const start = (): Record<string, Cue[]> => ({
    a: [
      ...[cue("a1", 0, 1), cue("a2", 2, 1, { clauseGroupId: "g" }), cue("a3", 4, 1), cue("a4", 6, 1)],
      ...[cue("a5", 8, 1, { clauseGroupId: "h" }), cue("a6", 9, 1, { clauseGroupId: "h" })],
    ],
    b: [cue("b1", 3, 1), cue("b2", 6, 1)],
    tr: [
      ...[cue("t1", 0, 1), cue("t2", 2.5, 1, { clauseGroupId: "g" }), cue("t2b", 2.8, 1, { clauseGroupId: "g" })],
      ...[cue("t3", 4, 1), cue("t5", 8, 1, { clauseGroupId: "h" }), cue("t6", 9, 1, { clauseGroupId: "h" })],
    ],
  });
  const ids = ["a", "tr", "b"];
  const mappings = [{ trackId: "a", translationTrackId: "tr" }];
  const byStart = (cues: Cue[]) => [...cues].sort((x, y) => x.startTime - y.startTime || x.id.localeCompare(y.id));
  const view = (list: CueListItem[]) => list.map((i) => [i.index, i.element, i.trackId, i.translationElement]);

  it.each<[string, string, string, number]>([
    ["a timing change in place", "a", "a3", 4.2],
    ["a cue moved past its neighbours", "a", "a1", 5],
    ["a tie with another track", "a", "a1", 3],
    ["a cue of the track listed last", "b", "b2", 0],
    ["a translation moved onto another cue's start", "tr", "t3", 6],
    ["a translation moved off its cue", "tr", "t1", 0.5],
    ["a group's translation moved before its sibling", "tr", "t6", 7.5],
    ["a group's unpaired translation moved first", "tr", "t2b", 2.2],
    ["a group's cue moved before its sibling", "a", "a6", 7.9],
  ])("%s gives what a fresh assembly gives, other items kept", (_, trackId, cueId, to) => {
    const tracks = start();
    const before = assembleCueList(ids, mappings, (id) => tracks[id]);
    tracks[trackId] = byStart(tracks[trackId].map((c) => (c.id === cueId ? { ...c, startTime: to } : c)));
    const cueOf = (id: string) =>
      Object.values(tracks)
        .flat()
        .find((c) => c.id === id) ?? null;
    const fresh = assembleCueList(ids, mappings, (id) => tracks[id]);
    const whole = retimeCueList(before, [trackId], ids, mappings, (id) => tracks[id], cueOf);
    expect(view(whole!)).toEqual(view(fresh));
    // Given the changed cue, only the cues it can re-pair are paired again, to the same result.
    const next = retimeCueList(before, [trackId], ids, mappings, (id) => tracks[id], cueOf, [cueId]);
    expect(view(next!)).toEqual(view(fresh));
    // An item whose cue, translation and number are unchanged stays the same object.
    let kept = 0;
    for (const item of next!) {
      const old = before.find((b) => b.element.id === item.element.id)!;
      const same = old.element === item.element && old.translationElement === item.translationElement;
      if (!same || old.index !== item.index) continue;
      expect(item, item.element.id).toBe(old);
      kept++;
    }
    expect(kept).toBeGreaterThan(0);
  });

  it("keeps the list for an unlisted track and gives null when a listed cue is gone", () => {
    const tracks = start();
    const before = assembleCueList(ids, mappings, (id) => tracks[id]);
    const cueOf = (id: string) =>
      Object.values(tracks)
        .flat()
        .find((c) => c.id === id) ?? null;
    expect(retimeCueList(before, ["video"], ids, mappings, (id) => tracks[id], cueOf)).toBe(before);
    expect(retimeCueList(before, ["a"], ids, mappings, (id) => tracks[id], cueOf)).toBe(before);
    tracks.b = [tracks.b[0]];
    expect(retimeCueList(before, ["b"], ids, mappings, (id) => tracks[id], cueOf)).toBeNull();
  });
});
