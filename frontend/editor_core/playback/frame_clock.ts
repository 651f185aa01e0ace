/** Wall clock and animation frames, replaceable in tests. */
export interface FrameClock {
  now(): number;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  /** Runs `callback` soon after the current animation frame's display. */
  afterFrame(callback: () => void): void;
}

export const browserFrameClock: FrameClock = {
  now: () => performance.now(),
  requestFrame: (callback) => requestAnimationFrame(() => callback()),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
  // The display follows the frame callbacks in the same task.
  afterFrame: (callback) => void setTimeout(callback, 0),
};
