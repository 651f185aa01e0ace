// Take-text commits run one at a time. One made while another runs waits for
// it; a later draft for the same field replaces the one still waiting.
export class CommitQueue {
  private running: Promise<void> | null = null;
  private readonly waiting = new Map<string, () => Promise<void>>();

  /** Runs `commit` now, or after the running one; resolves when it has run or was replaced. */
  submit(field: string, commit: () => Promise<void>): Promise<void> {
    this.waiting.set(field, commit);
    if (!this.running) this.running = this.drain();
    return this.running;
  }

  get busy(): boolean {
    return this.running !== null;
  }

  private async drain(): Promise<void> {
    try {
      for (let next = this.take(); next; next = this.take()) {
        try {
          await next();
        } catch (error) {
          console.error("Failed to commit dubbing take text:", error);
        }
      }
    } finally {
      this.running = null;
    }
  }

  private take(): (() => Promise<void>) | null {
    const first = this.waiting.entries().next();
    if (first.done) return null;
    this.waiting.delete(first.value[0]);
    return first.value[1];
  }
}
