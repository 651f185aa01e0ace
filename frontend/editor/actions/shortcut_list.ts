// The shortcuts dialog's rows and what recording a key does to the key map.
import type { ActionCategory } from "../../editor_core/core_actions";
import { actionByName } from "./action_table";
import { displayKey } from "./key_strings";
import type { KeybindingState, KeyMap } from "./keybinding_store";

export interface ShortcutRow {
  action: string;
  description: string;
  category: ActionCategory;
  /** Key strings, in key-map order. */
  keys: string[];
}

/** One row per action of the table that has a key (select-all never has one), by category, then description. */
export function shortcutRows(keybindings: KeyMap): ShortcutRow[] {
  const rows = new Map<string, ShortcutRow>();
  for (const [key, name] of Object.entries(keybindings)) {
    const action = actionByName(name);
    if (!action || name === "select-all") continue;
    let row = rows.get(name);
    if (!row) {
      row = { action: name, description: action.label, category: action.category, keys: [] };
      rows.set(name, row);
    }
    row.keys.push(key);
  }
  return [...rows.values()].sort(
    (a, b) => a.category.localeCompare(b.category) || a.description.localeCompare(b.description),
  );
}

export const shortcutDisplay = (row: ShortcutRow, mac: boolean) => row.keys.map((key) => displayKey(key, mac));

/** The toast when a recorded key belongs to another action. */
export const conflictMessage = (key: string, existingAction: string) =>
  `Key "${key}" is already bound to "${existingAction}"`;

/**
 * Binds a recorded key to an action as its only key. A key bound to another
 * action changes nothing and answers the conflict's message.
 */
export function recordShortcut(state: KeybindingState, action: string, key: string): { error: string } | null {
  const conflict = state.validateKeybinding(key, action);
  if (conflict) return { error: conflictMessage(key, conflict.existingAction) };
  for (const old of state.getKeybindingsForAction(action)) state.removeKeybinding(old);
  state.updateKeybinding(key, action);
  return null;
}
