// A change held until the frame being drawn now is painted, then run in a task
// of its own. A key or mouse press before then runs it first, so whatever the
// user does next finds it done.
const PRESSES = ["keydown", "mousedown"] as const;

export class CommitAfterPaint {
  private pending: (() => void) | null = null;
  private frame = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;

  /** Holds `run` for after the next paint; one held before it runs first. */
  schedule(run: () => void): void {
    this.flush();
    this.pending = run;
    for (const type of PRESSES) window.addEventListener(type, this.flush, true);
    this.frame = requestAnimationFrame(() => {
      this.timer = setTimeout(this.flush, 0);
    });
  }

  /** Runs what is held now, if anything. */
  readonly flush = (): void => {
    const run = this.pending;
    if (!run) return;
    this.pending = null;
    cancelAnimationFrame(this.frame);
    clearTimeout(this.timer);
    for (const type of PRESSES) window.removeEventListener(type, this.flush, true);
    run();
  };
}
