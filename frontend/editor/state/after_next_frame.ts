// Work that must not hold up the frame about to be painted: it runs in the
// frame after it. Returns the cancel.
export function afterNextFrame(run: () => void): () => void {
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(run);
  });
  return () => cancelAnimationFrame(frame);
}
