// Serialisation of translation work: a counting semaphore, and a lock per
// project under which its translation and re-segmentation run one at a time.

export class Semaphore {
  private running = 0;
  private readonly waiters: (() => void)[] = [];

  constructor(private readonly limit: number) {
    if (!(limit > 0)) throw new Error(`Semaphore limit must be > 0, got ${limit}`);
  }

  async run<T>(task: () => Promise<T>): Promise<T> {
    if (this.running >= this.limit) await new Promise<void>((resolve) => this.waiters.push(resolve));
    else this.running += 1;
    try {
      return await task();
    } finally {
      // The slot passes straight to the first waiter.
      const next = this.waiters.shift();
      if (next) next();
      else this.running -= 1;
    }
  }
}

export class ProjectLocks {
  private readonly tails = new Map<string, { tail: Promise<unknown>; queued: number }>();

  /** Runs the task after the project's previous task settled, whether it succeeded or failed. */
  withProjectLock<T>(projectId: string, task: () => Promise<T>): Promise<T> {
    const entry = this.tails.get(projectId) ?? { tail: Promise.resolve(), queued: 0 };
    entry.queued += 1;
    const run = entry.tail.then(task, task);
    entry.tail = run.then(
      () => this.release(projectId),
      () => this.release(projectId),
    );
    this.tails.set(projectId, entry);
    return run;
  }

  isLocked(projectId: string): boolean {
    return this.tails.has(projectId);
  }

  private release(projectId: string): void {
    const entry = this.tails.get(projectId);
    if (entry && --entry.queued === 0) this.tails.delete(projectId);
  }
}
