// Runs the folder-layout set-up once before any project work: callers that
// arrive while it runs wait for the same run; a failed run is forgotten so
// the next caller tries again.
export class ProjectMigrationCoordinator {
  private run: Promise<void> | null = null;
  private done = false;

  constructor(private readonly ensureLayout: () => Promise<void>) {}

  async ensureMigrations(onProgress?: (message: string) => void): Promise<void> {
    if (this.done) return;
    if (!this.run) {
      onProgress?.("Preparing storage");
      this.run = this.ensureLayout().then(
        () => {
          this.done = true;
        },
        (error: unknown) => {
          this.run = null;
          throw error;
        },
      );
    }
    await this.run;
  }
}
