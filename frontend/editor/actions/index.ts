// The editor's actions: one table (keys, dialog rows, key-press arguments,
// handlers), the action bus, the persisted key map and the key dispatcher.
export { editorActionBus, KeybindingActionBus, type ActionHandler, type ActionSource } from "./action_bus";
export { type EditorActionContext, type EditorPageAction } from "./action_context";
export { EDITOR_ACTIONS, actionByName, defaultKeyMap, keypressArgs } from "./action_table";
export { createEditorActionHandlers, registerEditorActionHandlers, watchPlaybackStart } from "./action_handlers";
export { displayKey, keyCaps, keyStringOf, isTextEntry, type KeyPress } from "./key_strings";
export { keybindingStore, type KeybindingState, type KeyMap } from "./keybinding_store";
export { createShortcutDispatcher, isKeyOwnedByFocus, ownsKeys, OWNED_KEYS_ATTRIBUTE } from "./shortcut_dispatcher";
export { shortcutRows, type ShortcutRow } from "./shortcut_list";
export { ShortcutsButton, ShortcutsDialog } from "./shortcuts_dialog";
export { useEditorActionHandlers, useKeybindingStore, useShortcutDispatcher } from "./use_editor_actions";
