import type { FrameClock } from "../playback/frame_clock";

/** A hand-driven wall clock with animation frames at 60 Hz. */
export class FakeFrameClock implements FrameClock {
  time = 0;
  private frames = new Map<number, () => void>();
  private next = 1;
  private after: (() => void)[] = [];

  now(): number {
    return this.time;
  }

  requestFrame(callback: () => void): number {
    const id = this.next++;
    this.frames.set(id, callback);
    return id;
  }

  cancelFrame(handle: number): void {
    this.frames.delete(handle);
  }

  afterFrame(callback: () => void): void {
    this.after.push(callback);
  }

  /** Advances by one frame interval and runs the frames that were waiting, then what waits for their display. */
  frame(ms = 1000 / 60): void {
    this.time += ms;
    const due = [...this.frames.values()];
    this.frames.clear();
    for (const callback of due) callback();
    const later = this.after;
    this.after = [];
    for (const callback of later) callback();
  }

  runFrames(n: number, ms?: number): void {
    for (let i = 0; i < n; i++) this.frame(ms);
  }
}
