// Animation frames run by hand for the tests of work put off to later frames.
import { vi } from "vitest";

export interface HandFrames {
  /** Runs the callbacks asked for before it (not those they ask for). */
  frame(): void;
  /** Callbacks asked for and not run or cancelled yet. */
  pending(): number;
}

/** Replaces requestAnimationFrame and its cancel until the mocks are restored. */
export function framesByHand(): HandFrames {
  let due = new Map<number, FrameRequestCallback>();
  let ids = 0;
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((fn) => (due.set(++ids, fn), ids));
  vi.spyOn(window, "cancelAnimationFrame").mockImplementation((id) => void due.delete(id));
  return {
    frame() {
      const now = [...due.values()];
      due = new Map();
      now.forEach((fn) => fn(0));
    },
    pending: () => due.size,
  };
}
