// @vitest-environment node
import { describe, expect, it } from "vitest";
import { defaultKeyMap } from "./action_table";
import { shortcutDisplay, shortcutRows } from "./shortcut_list";

describe("shortcut rows", () => {
  it("lists actions with keys by category, then description", () => {
    const rows = shortcutRows({ ...defaultKeyMap(), a: "select-all", q: "no-such-action" });
    expect(rows.map((r) => `${r.category}: ${r.description}`)).toEqual([
      "editing: Toggle snapping",
      "history: Redo",
      "history: Undo",
      "navigation: Frame step backward",
      "navigation: Frame step forward",
      "navigation: Go to timeline end",
      "navigation: Go to timeline start",
      "navigation: Jump backward 5 seconds",
      "navigation: Jump forward 5 seconds",
      "playback: Cycle subtitle display (Original / Translation / Both)",
      "playback: Mute/unmute audio",
      "playback: Play/Pause",
      "playback: Seek backward 1 second",
      "playback: Seek forward 1 second",
    ]);
    const play = rows.find((r) => r.action === "toggle-play")!;
    expect(shortcutDisplay(play, false)).toEqual(["Space", "k"]);
    const redo = rows.find((r) => r.action === "redo")!;
    expect(shortcutDisplay(redo, true)).toEqual(["⌘+Shift+z"]);
  });

  it("gives stop, select all, mute selected and bookmark no row without a key", () => {
    const actions = shortcutRows(defaultKeyMap()).map((r) => r.action);
    for (const name of ["stop-playback", "select-all", "toggle-elements-muted-selected", "toggle-bookmark"])
      expect(actions).not.toContain(name);
    expect(shortcutRows({ b: "toggle-bookmark" }).map((r) => r.action)).toEqual(["toggle-bookmark"]);
  });
});
