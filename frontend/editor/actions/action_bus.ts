// Keys and buttons emit named actions here; the open editor registers the
// handlers. Emitting an action nobody handles does nothing.
import type { ActionArgs } from "../../editor_core/core_actions";

export type ActionSource = "keypress";
export type ActionHandler = (args: ActionArgs | undefined, source: ActionSource | undefined) => void;

export class KeybindingActionBus {
  private handlers = new Map<string, ActionHandler[]>();

  registerActionHandler(action: string, handler: ActionHandler): void {
    this.handlers.set(action, [...(this.handlers.get(action) ?? []), handler]);
  }

  unregisterActionHandler(action: string, handler: ActionHandler): void {
    const rest = (this.handlers.get(action) ?? []).filter((h) => h !== handler);
    if (rest.length) this.handlers.set(action, rest);
    else this.handlers.delete(action);
  }

  emitAction(action: string, args?: ActionArgs, source?: ActionSource): void {
    for (const handler of this.handlers.get(action) ?? []) handler(args, source);
  }

  hasHandlers(action: string): boolean {
    return this.handlers.has(action);
  }
}

/** The application's one bus. */
export const editorActionBus = new KeybindingActionBus();
