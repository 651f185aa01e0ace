// The editor's global key handler: a key press that is bound emits its action,
// unless the press belongs to what has the focus.
import type { StoreApi } from "zustand/vanilla";
import type { KeybindingActionBus } from "./action_bus";
import { keypressArgs } from "./action_table";
import { isTextEntry, type KeyPress } from "./key_strings";
import type { KeybindingState } from "./keybinding_store";

/** Marks a control with the key strings it handles itself, e.g. `{...ownsKeys("enter", "space")}`. */
export const OWNED_KEYS_ATTRIBUTE = "data-owned-keys";

export function ownsKeys(...keys: string[]): { [OWNED_KEYS_ATTRIBUTE]: string } {
  return { [OWNED_KEYS_ATTRIBUTE]: keys.join(" ") };
}

/** Widgets that take keys while open or focused: menus, listboxes, sliders and dialogs. */
const KEY_WIDGETS =
  '[role="menu"], [role="menubar"], [role="listbox"], [role="slider"], [role="dialog"], [role="alertdialog"], select';

const asElement = (target: EventTarget | null): Element | null =>
  target && (target as Node).nodeType === 1 ? (target as Element) : null;

/** Whether the focused control, or the widget around it, handles this key itself. */
export function isKeyOwnedByFocus(key: string, focused: Element | null): boolean {
  if (!focused) return false;
  if (focused.closest(KEY_WIDGETS)) return true;
  const marked = focused.closest(`[${OWNED_KEYS_ATTRIBUTE}]`);
  return marked !== null && (marked.getAttribute(OWNED_KEYS_ATTRIBUTE) ?? "").split(/\s+/).includes(key);
}

export interface DispatcherEvent extends KeyPress {
  preventDefault(): void;
}

export interface ShortcutDispatcherDeps {
  store: StoreApi<KeybindingState>;
  bus: KeybindingActionBus;
  /** The element with the focus (the document's active element). */
  focused(): Element | null;
}

/** The keydown listener; the page installs it on the document in the capture phase. */
export function createShortcutDispatcher({ store, bus, focused }: ShortcutDispatcherDeps) {
  return (event: DispatcherEvent): void => {
    const state = store.getState();
    if (!state.keybindingsEnabled || state.isRecording) return;
    const key = state.getKeybindingString(event);
    if (key === null) return;
    const action = state.keybindings[key];
    if (action === undefined) return;
    const target = focused() ?? asElement(event.target);
    // Text fields keep their keys: Ctrl+Z undoes typing there, not the project.
    if (isTextEntry(target)) return;
    if (isKeyOwnedByFocus(key, target) || isKeyOwnedByFocus(key, asElement(event.target))) return;
    event.preventDefault();
    bus.emitAction(action, keypressArgs(action), "keypress");
  };
}
