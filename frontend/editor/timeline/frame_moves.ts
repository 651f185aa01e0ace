// Pointer moves taken once per animation frame, at its start. A move handled
// as it arrived delayed the display it landed just before: a drag's 50 moves a
// second beside a 60 Hz display started every few frames late.
export class FrameMoves {
  private frame: number | null = null;
  private latest: { x: number; y: number } | null = null;

  constructor(private readonly handle: (clientX: number, clientY: number) => void) {}

  push(clientX: number, clientY: number): void {
    this.latest = { x: clientX, y: clientY };
    this.frame ??= requestAnimationFrame(() => {
      this.frame = null;
      this.flush();
    });
  }

  /** Handles a move still waiting for its frame now, as a release must first. */
  flush(): void {
    this.cancelFrame();
    const p = this.latest;
    this.latest = null;
    if (p) this.handle(p.x, p.y);
  }

  cancel(): void {
    this.cancelFrame();
    this.latest = null;
  }

  private cancelFrame(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }
}
