// The handlers of every editor action, registered on the bus while a project
// is open, so that a shortcut and the matching button behave the same.
import type { EditorCore } from "../../editor_core/editor_core";
import type { ActionHandler, KeybindingActionBus } from "./action_bus";
import type { EditorActionContext } from "./action_context";
import { EDITOR_ACTIONS } from "./action_table";
import { isTextEntry } from "./key_strings";

/** One handler per action of the table; each reads the context when it runs. */
export function createEditorActionHandlers(getContext: () => EditorActionContext): Map<string, ActionHandler> {
  return new Map(
    EDITOR_ACTIONS.map((action) => [
      action.name,
      (args) => {
        const context = getContext();
        if (action.enabled(context)) action.perform(context, args ?? action.args);
      },
    ]),
  );
}

/** Registers the handlers; the returned function removes them again. */
export function registerEditorActionHandlers(
  bus: KeybindingActionBus,
  getContext: () => EditorActionContext,
): () => void {
  const handlers = createEditorActionHandlers(getContext);
  for (const [name, handler] of handlers) bus.registerActionHandler(name, handler);
  return () => {
    for (const [name, handler] of handlers) bus.unregisterActionHandler(name, handler);
  };
}

/**
 * When playback starts: the selection clears, and a focused control other
 * than a text field loses the focus, so Space or Enter no longer press it
 * while typing in a cue goes on.
 */
export function watchPlaybackStart(core: EditorCore, document: Document): () => void {
  return core.playback.onModeChange(({ previous, current }) => {
    if (current !== "playing" || previous === "playing") return;
    core.selection.clearSelection();
    const focused = document.activeElement;
    if (focused && focused !== document.body && !isTextEntry(focused)) (focused as HTMLElement).blur?.();
  });
}
