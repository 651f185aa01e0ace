// A user action of dubbing mode: when it can run, what it does, and whether it
// leaves an undo step. Each action lives in its own file beside its test.
import type { DubbingState } from "../state";

export interface DubAction<Args extends unknown[] = []> {
  enabled(state: DubbingState, ...args: Args): boolean;
  perform(state: DubbingState, ...args: Args): void | Promise<void>;
  undoable: boolean;
}

/** Enter or Space on a focusable row or block acts as a click. */
export function activateOnKey(event: React.KeyboardEvent, act: () => void): void {
  if (event.target !== event.currentTarget) return;
  if (event.key !== "Enter" && event.key !== " ") return;
  event.preventDefault();
  act();
}
