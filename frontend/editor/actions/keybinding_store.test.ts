// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { Preferences } from "../../services/storage/preferences";
import { defaultKeyMap } from "./action_table";
import { keybindingStore, migrateKeybindings } from "./keybinding_store";
import { recordShortcut } from "./shortcut_list";

function memoryPreferences(entries: Record<string, unknown> = {}) {
  const map = new Map(Object.entries(entries).map(([k, v]) => [k, JSON.stringify(v)]));
  const preferences: Preferences = {
    get: async (key) => map.get(key) ?? null,
    set: async (key, value) => void map.set(key, value),
    remove: async (key) => void map.delete(key),
  };
  return { preferences, map };
}

const stored = (keybindings: Record<string, unknown>, version: number) => ({
  "tessaline-keybindings": { state: { keybindings, isCustomized: true }, version },
});

describe("key map migrations", () => {
  it.each([
    [
      "version 4 loses ctrl+y for redo and every select-all entry",
      4,
      { "ctrl+y": "redo", a: "select-all", "ctrl+z": "undo", "ctrl+shift+z": "redo" },
      { "ctrl+z": "undo", "ctrl+shift+z": "redo" },
    ],
    [
      "version 2 loses entries that name no action, or are not names",
      2,
      { k: "toggle-play", x: "launch-rockets", y: 3, "ctrl+y": "undo" },
      { k: "toggle-play", "ctrl+y": "undo" },
    ],
    ["version 5 keeps select-all", 5, { a: "select-all", "ctrl+y": "redo" }, { a: "select-all" }],
    ["version 3 loses unknown names too", 3, { x: "launch-rockets", k: "toggle-play" }, { k: "toggle-play" }],
    ["version 4 keeps unknown names", 4, { x: "launch-rockets" }, { x: "launch-rockets" }],
  ])("%s", async (_, version, keybindings, expected) => {
    expect(migrateKeybindings({ keybindings, isCustomized: true }, version)).toEqual({
      keybindings: expected,
      isCustomized: true,
    });
    const { preferences } = memoryPreferences(stored(keybindings, version));
    const store = keybindingStore(preferences);
    await store.hydrated;
    expect(store.getState().keybindings).toEqual(expected);
  });

  it("falls back to the defaults for a stored state without a map", () => {
    expect(migrateKeybindings(null, 1)).toEqual({ keybindings: defaultKeyMap(), isCustomized: false });
  });
});

describe("key map store", () => {
  it("lets a stored map replace the defaults whole", async () => {
    const { preferences } = memoryPreferences(stored({ x: "toggle-mute" }, 6));
    const store = keybindingStore(preferences);
    expect(store.getState().keybindings).toEqual(defaultKeyMap());
    await store.hydrated;
    expect(store.getState().keybindings).toEqual({ x: "toggle-mute" });
    expect(store.getState().getKeybindingsForAction("toggle-play")).toEqual([]);
  });

  it("refuses to record k for mute, and replaces m with x", async () => {
    const { preferences, map } = memoryPreferences();
    const store = keybindingStore(preferences);
    await store.hydrated;
    expect(recordShortcut(store.getState(), "toggle-mute", "k")).toEqual({
      error: 'Key "k" is already bound to "toggle-play"',
    });
    expect(store.getState().isCustomized).toBe(false);
    expect(recordShortcut(store.getState(), "toggle-mute", "x")).toBeNull();
    expect(store.getState().getKeybindingsForAction("toggle-mute")).toEqual(["x"]);
    expect(store.getState().keybindings.m).toBeUndefined();
    await new Promise((r) => setTimeout(r, 0));
    const written = JSON.parse(map.get("tessaline-keybindings")!);
    expect(written.version).toBe(6);
    expect(written.state).toEqual({ keybindings: store.getState().keybindings, isCustomized: true });
    store.getState().resetToDefaults();
    expect(store.getState()).toMatchObject({ keybindings: defaultKeyMap(), isCustomized: false });
  });

  it("records a key already bound to the same action without a conflict", async () => {
    const { preferences } = memoryPreferences();
    const store = keybindingStore(preferences);
    await store.hydrated;
    expect(recordShortcut(store.getState(), "toggle-play", "k")).toBeNull();
    expect(store.getState().getKeybindingsForAction("toggle-play")).toEqual(["k"]);
  });

  it.each([
    ["nothing stored, switched after the read", {}, false],
    ["a stored map, switched after the read", stored({ x: "toggle-mute" }, 6), false],
    ["a stored map, switched before it was read", stored({ x: "toggle-mute" }, 6), true],
    ["nothing stored, switched before the read", {}, true],
  ])("writes nothing when the shortcuts are switched off and on at an opening: %s", async (_, entries, early) => {
    const { preferences, map } = memoryPreferences(entries);
    const before = map.get("tessaline-keybindings");
    const writes: string[] = [];
    const set = preferences.set;
    preferences.set = async (key, value) => {
      writes.push(key);
      await set(key, value);
    };
    const store = keybindingStore(preferences);
    const toggle = () => {
      store.getState().disableKeybindings();
      store.getState().enableKeybindings();
    };
    if (early) toggle();
    await store.hydrated;
    if (!early) toggle();
    await new Promise((r) => setTimeout(r, 0));
    expect(writes).toEqual([]);
    expect(map.get("tessaline-keybindings")).toBe(before);
    expect(store.getState().keybindings).toEqual(before ? { x: "toggle-mute" } : defaultKeyMap());
  });
});
