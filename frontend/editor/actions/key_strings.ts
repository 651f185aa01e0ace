// A key press as a key string: lower case, modifiers in the order ctrl, alt,
// shift joined by "+", then the key name ("ctrl+shift+z", "shift+right", "k").
// Letters and digits come from the physical key, so the layout does not matter.

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
}

const NAMED = new Set(["tab", "home", "end", "delete", "backspace"]);
const SPACE_VALUES = new Set([" ", "spacebar", "space"]);

function keyName(press: KeyPress): string | null {
  const value = press.key.toLowerCase();
  if (press.code === "Space" || SPACE_VALUES.has(value)) return "space";
  if (value.startsWith("arrow")) return value.slice("arrow".length);
  if (NAMED.has(value)) return value;
  const letter = /^Key([A-Z])$/.exec(press.code);
  if (letter) return letter[1].toLowerCase();
  const digit = /^Digit([0-9])$/.exec(press.code);
  if (digit) return digit[1];
  if (/^[0-9]$/.test(value) || value === "/" || value === "." || value === "enter") return value;
  return null;
}

const asElement = (target: EventTarget | null): Element | null =>
  target && (target as Node).nodeType === 1 ? (target as Element) : null;

/** Editable content (jsdom has no `isContentEditable`, so the attribute is read as well). */
function isEditableContent(element: Element): boolean {
  if ((element as HTMLElement).isContentEditable) return true;
  return element.closest('[contenteditable]:not([contenteditable="false"])') !== null;
}

/** Where typing goes: editable content, or an enabled INPUT or TEXTAREA. */
export function isTextEntry(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  if (element.tagName === "INPUT" || element.tagName === "TEXTAREA") return !(element as HTMLInputElement).disabled;
  return isEditableContent(element);
}

/** The key string of a press, or null for a key that cannot be a shortcut here. */
export function keyStringOf(press: KeyPress, mac: boolean): string | null {
  const name = keyName(press);
  if (name === null) return null;
  const modifiers: string[] = [];
  if (mac ? press.metaKey : press.ctrlKey) modifiers.push("ctrl");
  if (press.altKey) modifiers.push("alt");
  if (press.shiftKey) modifiers.push("shift");
  const typing = isTextEntry(press.target);
  if (modifiers.length === 0) return typing ? null : name;
  if (typing && modifiers.length === 1 && modifiers[0] === "shift") return null;
  return `${modifiers.join("+")}+${name}`;
}

const ARROWS: Record<string, string> = { left: "←", right: "→", up: "↑", down: "↓" };
const WORDS: Record<string, string> = {
  space: "Space",
  home: "Home",
  enter: "Enter",
  end: "End",
  delete: "Delete",
  backspace: "Backspace",
};

/** The key caps of a key string as the dialog shows them. */
export function keyCaps(key: string, mac: boolean): string[] {
  return key.split("+").map((part) => {
    if (part === "ctrl") return mac ? "⌘" : "Ctrl";
    if (part === "alt") return mac ? "⌥" : "Alt";
    if (part === "shift") return "Shift";
    return ARROWS[part] ?? WORDS[part] ?? part;
  });
}

/** The display form of a key string: its caps joined by "+". */
export const displayKey = (key: string, mac: boolean) => keyCaps(key, mac).join("+");
