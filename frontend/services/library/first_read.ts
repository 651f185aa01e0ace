// A list's read until its first one is in: callers share the read in flight,
// and once the list is in, each call reads afresh.
export class FirstRead {
  private pending: Promise<void> | null = null;

  /** `read` unless one is in flight while the list is not in yet; then that one. */
  run(loaded: boolean, read: () => Promise<void>): Promise<void> {
    if (!loaded && this.pending) return this.pending;
    const started = read().finally(() => {
      if (this.pending === started) this.pending = null;
    });
    this.pending = started;
    return started;
  }

  /** A read in flight is not shared any more (it was for the previous user). */
  forget(): void {
    this.pending = null;
  }
}
