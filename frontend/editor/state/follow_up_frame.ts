// The views that follow a change, each in a frame of its own after the one
// that paints the change.

// The follow-ups' queue: frames counted while it runs, and the first frame it may run one in.
const queued: { first: (() => void)[]; last: (() => void)[] } = { first: [], last: [] };
let frames = 0;
let holdUntil = 0;
let frame: number | null = null;

function tick(): void {
  frame = null;
  frames++;
  try {
    if (frames >= holdUntil) (queued.first.shift() ?? queued.last.shift())?.();
  } finally {
    if (frame === null && queued.first.length + queued.last.length > 0) frame = requestAnimationFrame(tick);
  }
}

/**
 * Runs `run` in a later frame, one follow-up a frame in the order asked, and none in the frame after a
 * follow-up was asked (the one that paints the change that asked it): the views that follow a typed key
 * (the list's readout, the preview's cues) each take a frame of their own, and none lands in the frame of
 * the next key. `last` ones wait until no other follow-up is queued: the heavy ones. Returns the cancel.
 */
export function followUpFrame(run: () => void, options: { last?: boolean } = {}): () => void {
  const lane = options.last ? queued.last : queued.first;
  const job = () => run();
  lane.push(job);
  holdUntil = frames + 2;
  frame ??= requestAnimationFrame(tick);
  return () => {
    const at = lane.indexOf(job);
    if (at >= 0) lane.splice(at, 1);
    if (frame !== null && queued.first.length + queued.last.length === 0) {
      cancelAnimationFrame(frame);
      frame = null;
    }
  };
}
