import { describe, expect, it } from "vitest";
import { fakePlatform } from "../../test/fake_platform";
import { createPersistedStore } from "./persisted_store";
import { createServices } from "../services";

interface ViewState {
  viewMode: "grid" | "list";
  sortKey: string;
  sortOrder: "asc" | "desc";
  setViewMode(mode: "grid" | "list"): void;
  hover: number;
  setHover(n: number): void;
}

function viewStore(entries: Map<string, string>) {
  const platform = fakePlatform((command, args) => {
    const key = args.key as string;
    if (command === "get_preference") return entries.get(key) ?? null;
    if (command === "set_preference") entries.set(key, args.value as string);
    return null;
  });
  const store = createPersistedStore<ViewState, Partial<ViewState>>(
    createServices(platform).preferences,
    (set) => ({
      viewMode: "grid",
      sortKey: "updatedAt",
      sortOrder: "desc",
      setViewMode: (viewMode) => set({ viewMode }),
      hover: 0,
      setHover: (hover) => set({ hover }),
    }),
    {
      name: "projects-view-mode",
      partialize: (s) => ({ viewMode: s.viewMode, sortKey: s.sortKey, sortOrder: s.sortOrder }),
    },
  );
  return { platform, store };
}

const writes = (p: ReturnType<typeof fakePlatform>) => p.calls.filter((c) => c.command === "set_preference");

describe("persisted store", () => {
  it("restores a stored entry under tessaline:<name>", async () => {
    const entries = new Map([
      [
        "tessaline:projects-view-mode",
        JSON.stringify({ state: { viewMode: "list", sortKey: "name", sortOrder: "asc" }, version: 0 }),
      ],
    ]);
    const { store } = viewStore(entries);
    await store.hydrated;
    expect(store.getState()).toMatchObject({ viewMode: "list", sortKey: "name", sortOrder: "asc" });
  });

  it("writes nothing until the first change, and skips writes of an unchanged persisted part", async () => {
    const entries = new Map<string, string>();
    const { platform, store } = viewStore(entries);
    await store.hydrated;
    expect(writes(platform)).toEqual([]);
    store.getState().setViewMode("list");
    await Promise.resolve();
    store.getState().setHover(3);
    store.getState().setHover(4);
    await new Promise((r) => setTimeout(r, 0));
    expect(writes(platform)).toHaveLength(1);
    expect(JSON.parse(entries.get("tessaline:projects-view-mode")!)).toEqual({
      state: { viewMode: "list", sortKey: "updatedAt", sortOrder: "desc" },
      version: 0,
    });
  });
});
