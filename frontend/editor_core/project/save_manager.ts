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

  async flush(): Promise<void> {
    this.hasPendingSave = true;
    await this.saveNow();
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

  private async saveNow(): Promise<void> {
    if (this.isSaving || !this.hasPendingSave) return;
    if (!this.deps.hasActiveProject()) {
      this.hasPendingSave = false;
      this.cancelTimer();
      return;
    }
    if (this.deps.isProjectLoading()) return;
    this.hasPendingSave = false;
    this.cancelTimer();
    this.isSaving = true;
    try {
      await this.deps.saveCurrentProject();
      this.failureShown = false;
    } catch (error) {
      // Still dirty: the close guard asks, and the next change saves again.
      this.hasPendingSave = true;
      if (!this.failureShown) {
        this.failureShown = true;
        this.deps.reportSaveFailure(error);
      }
      this.isSaving = false;
      return;
    }
    this.isSaving = false;
    if (this.hasPendingSave) this.queueSave();
  }

  private cancelTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
