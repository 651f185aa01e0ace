// Work that must not hold up the frame about to be painted.

/** Runs `run` in the frame after the next one. Returns the cancel. */
export function afterNextFrame(run: () => void): () => void {
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(run);
  });
  return () => cancelAnimationFrame(frame);
}
