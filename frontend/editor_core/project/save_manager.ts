export const AUTOSAVE_DEBOUNCE_MS = 800;

export interface SaveManagerDeps {
  hasActiveProject(): boolean;
  isProjectLoading(): boolean;
  saveCurrentProject(): Promise<void>;
  /** Change sources: each returns its unsubscribe function. */
  subscribeChanges(onChange: () => void): (() => void)[];
  /** Tells the user once that saving failed. */
  reportSaveFailure(error: unknown): void;
}

/**
 * Autosave of the open project: 800 ms after the last change, one save at a
 * time. A failed save leaves the project dirty; the next change tries again.
 */
export class SaveManager {
  readonly debounceMs = AUTOSAVE_DEBOUNCE_MS;
  private isPaused = false;
  private isSaving = false;
  private running: Promise<boolean> | null = null;
  private hasPendingSave = false;
  private failureShown = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private subscriptions: (() => void)[] = [];

  constructor(private readonly deps: SaveManagerDeps) {}

  start(): void {
    this.stop();
    this.subscriptions = this.deps.subscribeChanges(() => this.markDirty());
  }

  stop(): void {
    for (const unsubscribe of this.subscriptions) unsubscribe();
    this.subscriptions = [];
    this.cancelTimer();
  }

  pause(): void {
    this.isPaused = true;
  }

  resume(): void {
    this.isPaused = false;
    if (this.hasPendingSave) this.queueSave();
  }

  markDirty(force = false): void {
    if (this.isPaused && !force) return;
    this.hasPendingSave = true;
    this.queueSave();
  }

  /**
   * Writes the project now, after a save already running (whose snapshot may
   * predate the last edit). Answers whether everything is on disk.
   */
  async flush(): Promise<boolean> {
    this.hasPendingSave = true;
    this.cancelTimer();
    while (this.running) await this.running;
    return this.saveNow();
  }

  getIsDirty(): boolean {
    return this.hasPendingSave || this.isSaving;
  }

  private queueSave(): void {
    if (this.isSaving) return;
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.saveNow();
    }, this.debounceMs);
  }

  private saveNow(): Promise<boolean> {
    if (this.running) return this.running;
    if (!this.hasPendingSave) return Promise.resolve(true);
    if (!this.deps.hasActiveProject()) {
      this.hasPendingSave = false;
      this.cancelTimer();
      return Promise.resolve(true);
    }
    if (this.deps.isProjectLoading()) return Promise.resolve(true);
    this.hasPendingSave = false;
    this.cancelTimer();
    this.isSaving = true;
    const run = this.write().then((ok) => {
      this.running = null;
      this.isSaving = false;
      // An edit made during a good write goes out next; a failed one waits for the next change.
      if (ok && this.hasPendingSave) this.queueSave();
      return ok;
    });
    this.running = run;
    return run;
  }

  private async write(): Promise<boolean> {
    try {
      await this.deps.saveCurrentProject();
      this.failureShown = false;
      return true;
    } catch (error) {
      // Still dirty: the close guard asks, and the next change saves again.
      this.hasPendingSave = true;
      if (!this.failureShown) {
        this.failureShown = true;
        this.deps.reportSaveFailure(error);
      }
      return false;
    }
  }

  private cancelTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
