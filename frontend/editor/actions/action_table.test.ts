// @vitest-environment node
import { describe, expect, it } from "vitest";
import { EDITOR_ACTIONS, defaultKeyMap, keypressArgs } from "./action_table";

describe("editor action table", () => {
  it("maps the sixteen default keys", () => {
    expect(defaultKeyMap()).toEqual({
      space: "toggle-play",
      k: "toggle-play",
      m: "toggle-mute",
      c: "cycle-subtitle-display-mode",
      l: "seek-forward",
      j: "seek-backward",
      right: "frame-step-forward",
      left: "frame-step-backward",
      "shift+right": "jump-forward",
      "shift+left": "jump-backward",
      home: "goto-start",
      enter: "goto-start",
      end: "goto-end",
      n: "toggle-snapping",
      "ctrl+z": "undo",
      "ctrl+shift+z": "redo",
    });
  });

  it("holds each action once, and key presses pass the seconds of seeks and jumps only", () => {
    const names = EDITOR_ACTIONS.map((a) => a.name);
    expect(new Set(names).size).toBe(18);
    expect(names.filter((n) => keypressArgs(n))).toEqual([
      "seek-forward",
      "seek-backward",
      "jump-forward",
      "jump-backward",
    ]);
    expect(keypressArgs("jump-backward")).toEqual({ seconds: 5 });
  });
});
