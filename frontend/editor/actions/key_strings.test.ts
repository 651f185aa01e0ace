import { describe, expect, it } from "vitest";
import { keyCaps, keyStringOf, type KeyPress } from "./key_strings";

function element(html: string): Element {
  const host = document.createElement("div");
  host.innerHTML = html;
  return host.firstElementChild as Element;
}

const press = (key: string, code: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  target: document.body,
  ...extra,
});

describe("key strings", () => {
  it.each([
    ["space bar", press(" ", "Space"), "space"],
    ["K on a Russian layout", press("л", "KeyK"), "k"],
    ["A on a French layout", press("q", "KeyA"), "a"],
    ["a digit key", press("&", "Digit1"), "1"],
    ["a keypad digit", press("7", "Numpad7"), "7"],
    ["a slash", press("/", "Slash"), "/"],
    ["Enter", press("Enter", "Enter"), "enter"],
    ["Shift+Right", press("ArrowRight", "ArrowRight", { shiftKey: true }), "shift+right"],
    ["Ctrl+Shift+Z", press("Z", "KeyZ", { ctrlKey: true, shiftKey: true }), "ctrl+shift+z"],
    ["Ctrl+Alt+Delete", press("Delete", "Delete", { ctrlKey: true, altKey: true }), "ctrl+alt+delete"],
    ["Escape", press("Escape", "Escape"), null],
    ["F5", press("F5", "F5"), null],
    ["a comma", press(",", "Comma"), null],
  ])("%s gives %j", (_, event, key) => {
    expect(keyStringOf(event, false)).toBe(key);
  });

  it("takes Command for ctrl on macOS and ignores Control there", () => {
    expect(keyStringOf(press("z", "KeyZ", { metaKey: true }), true)).toBe("ctrl+z");
    expect(keyStringOf(press("z", "KeyZ", { ctrlKey: true }), true)).toBe("z");
    expect(keyStringOf(press("z", "KeyZ", { metaKey: true }), false)).toBe("z");
  });

  it.each([
    ["an input", "<input>", "A", { shiftKey: true }, null],
    ["an input", "<input>", "a", { ctrlKey: true }, "ctrl+a"],
    ["an input", "<input>", "a", {}, null],
    ["a disabled input", "<input disabled>", "A", { shiftKey: true }, "shift+a"],
    ["a text area", "<textarea></textarea>", "a", {}, null],
    ["editable content", '<div contenteditable="true"><b>x</b></div>', "A", { shiftKey: true }, null],
    ["a button", "<button>x</button>", "A", { shiftKey: true }, "shift+a"],
  ])("in %s %s %j gives %j", (_, html, key, modifiers, expected) => {
    const target = element(html);
    const inner = target.firstElementChild ?? target;
    expect(keyStringOf(press(key, "KeyA", { ...modifiers, target: inner }), false)).toBe(expected);
  });

  it("shows key caps per platform", () => {
    expect(keyCaps("ctrl+shift+z", false)).toEqual(["Ctrl", "Shift", "z"]);
    expect(keyCaps("ctrl+alt+left", true)).toEqual(["⌘", "⌥", "←"]);
    expect(keyCaps("space", false)).toEqual(["Space"]);
  });
});
