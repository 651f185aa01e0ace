// What the editor page mounts: the action handlers for the open project and
// the global key dispatcher.
import { useEffect, useRef } from "react";
import { useServices } from "../../services";
import { editorActionBus } from "./action_bus";
import type { EditorActionContext } from "./action_context";
import { registerEditorActionHandlers, watchPlaybackStart } from "./action_handlers";
import { keybindingStore, type KeybindingState } from "./keybinding_store";
import { createShortcutDispatcher } from "./shortcut_dispatcher";
import type { PersistedStore } from "../../services/storage/persisted_store";

/**
 * Registers every action's handler while `context` is given (the project is
 * open); the handlers always act on the latest context passed.
 */
export function useEditorActionHandlers(context: EditorActionContext | null): void {
  const latest = useRef(context);
  useEffect(() => {
    latest.current = context;
  });
  const core = context?.core ?? null;
  useEffect(() => {
    if (!core) return;
    const unregister = registerEditorActionHandlers(editorActionBus, () => latest.current as EditorActionContext);
    const unwatch = watchPlaybackStart(core, document);
    return () => {
      unregister();
      unwatch();
    };
  }, [core]);
}

/** The application's key map. */
export function useKeybindingStore(): PersistedStore<KeybindingState> {
  return keybindingStore(useServices().preferences);
}

/** Installs the global key dispatcher on the document (capture phase) while mounted. */
export function useShortcutDispatcher(): void {
  const store = useKeybindingStore();
  useEffect(() => {
    const dispatch = createShortcutDispatcher({
      store,
      bus: editorActionBus,
      focused: () => document.activeElement,
    });
    document.addEventListener("keydown", dispatch, true);
    return () => document.removeEventListener("keydown", dispatch, true);
  }, [store]);
}
