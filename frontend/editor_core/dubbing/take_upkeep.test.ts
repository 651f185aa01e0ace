import { describe, expect, it } from "vitest";
import { buildDesiredTakes } from "./take_derivation";
import { reconcileTakes } from "./take_matching";
import { sameTakeList, TakeUpkeep } from "./take_upkeep";
import type { DubTake, TakeGroup, TakeOverride } from "./types";

interface World {
  groups: TakeGroup[];
  overrides: TakeOverride[];
  stored: DubTake[];
}

const g = (id: string, start: number, end: number, speakerId = "S", revision = 1): TakeGroup => ({
  id,
  envelope: { start, end },
  speakerId,
  revision,
});

// a+b and c+d form auto takes (short groups close together); e and f stand alone.
const initial = (): World => ({
  groups: [g("a", 0, 0.5), g("b", 0.7, 0.9), g("c", 3, 3.6), g("d", 3.8, 4.2), g("e", 6, 9), g("f", 10, 13, "T")],
  overrides: [],
  stored: [],
});

const replaceGroup = (w: World, id: string, change: (g: TakeGroup) => TakeGroup): World => ({
  ...w,
  groups: w.groups.map((x) => (x.id === id ? change(x) : x)),
});

const patchStored = (w: World, id: string, patch: Partial<DubTake>): World => ({
  ...w,
  stored: w.stored.map((t) => (t.id === id ? { ...t, ...patch } : t)),
});

const kept = (upkeep: TakeUpkeep, w: World) =>
  upkeep.derive({
    groups: w.groups,
    overrides: w.overrides,
    persisted: w.stored,
    groupsById: new Map(w.groups.map((x) => [x.id, x])),
  });

const full = (w: World) =>
  reconcileTakes({
    desired: buildDesiredTakes({ groups: w.groups, overrides: w.overrides }),
    persisted: w.stored,
    groupsById: new Map(w.groups.map((x) => [x.id, x])),
  });

describe("TakeUpkeep", () => {
  // Each step changes the world before the next derivation; the derived list is stored as the controller stores it.
  const steps: [string, (w: World) => World][] = [
    ["a text edit moves one group's revision", (w) => replaceGroup(w, "e", (x) => ({ ...x, revision: 2 }))],
    ["a take turns ready", (w) => patchStored(w, "e", { status: "ready", lastGeneratedRevision: 2 })],
    ["a speaker change", (w) => replaceGroup(w, "a", (x) => ({ ...x, speakerId: "T" }))],
    ["a split", (w) => ({ ...w, overrides: [...w.overrides, { kind: "split", clauseGroupId: "d" }] })],
    ["a merge", (w) => ({ ...w, overrides: [...w.overrides, { kind: "merge", clauseGroupIds: ["d", "e"] }] })],
    ["a group moved", (w) => replaceGroup(w, "f", (x) => ({ ...x, envelope: { start: 10, end: 14 } }))],
    ["a group deleted", (w) => ({ ...w, groups: w.groups.filter((x) => x.id !== "c") })],
    ["the stored takes in another order", (w) => ({ ...w, stored: [...w.stored].reverse() })],
    ["stored takes lost", (w) => ({ ...w, stored: w.stored.slice(1) })],
    ["a group added", (w) => ({ ...w, groups: [...w.groups, g("h", 20, 22)] })],
  ];

  it("derives what a full derivation derives after every kind of change", () => {
    const upkeep = new TakeUpkeep();
    let world = initial();
    for (const [name, step] of [["the first derivation", (w: World) => w] as const, ...steps]) {
      world = step(world);
      const takes = kept(upkeep, world);
      expect(takes, name).toEqual(full(world));
      if (!sameTakeList(takes, world.stored)) world = { ...world, stored: takes };
      // Derived again over what was stored: nothing left to store.
      expect(sameTakeList(kept(upkeep, world), world.stored), name).toBe(true);
    }
  });

  it("keeps every stored take's object through a text edit and a status patch", () => {
    const upkeep = new TakeUpkeep();
    let world = initial();
    world = { ...world, stored: kept(upkeep, world) };
    world = patchStored(
      replaceGroup(world, "e", (x) => ({ ...x, revision: 5 })),
      "e",
      { status: "stale" },
    );
    const takes = kept(upkeep, world);
    expect(takes.map((t) => t.id)).toEqual(["a", "c", "e", "f"]);
    takes.forEach((take, i) => expect(take).toBe(world.stored[i]));
    expect(takes[2].status).toBe("stale");
  });
});
