// Holds the window's close request until the project is saved, asking first
// when there are unsaved changes.
export interface CloseGuardDeps {
  ask(
    message: string,
    options: { title: string; kind: "warning"; okLabel: string; cancelLabel: string },
  ): Promise<boolean>;
  isDirty(): boolean;
  /** Saves the project for exit; false when the save failed. */
  prepareExit(): Promise<boolean>;
  /** Lets the focused field commit what was typed in it. */
  commitFocused(): Promise<void>;
  /** Stops intercepting, so the close that follows goes through. */
  remove(): void;
  closeWindow(): Promise<void>;
}

export const UNSAVED_CHANGES_QUESTION = "You have unsaved changes. Exit and lose those changes?";

export class CloseGuard {
  private handling = false;

  constructor(private readonly deps: CloseGuardDeps) {}

  /** The window's close request; a request while one is being handled passes through. */
  async onCloseRequested(event: { preventDefault(): void }): Promise<void> {
    if (this.handling) return;
    this.handling = true;
    event.preventDefault();
    const { deps } = this;
    try {
      await deps.commitFocused();
      if (deps.isDirty()) {
        const exit = await deps.ask(UNSAVED_CHANGES_QUESTION, {
          title: "Unsaved changes",
          kind: "warning",
          okLabel: "Exit",
          cancelLabel: "Stay",
        });
        if (!exit) return;
      }
      // A save that failed keeps the window open: closing now would lose the edits.
      if (!(await deps.prepareExit())) return;
      deps.remove();
      await deps.closeWindow();
    } catch (error) {
      console.error("Failed to handle window close request:", error);
    } finally {
      this.handling = false;
    }
  }
}

/** Blurs the focused element so its commit runs, then lets that commit's work start. */
export async function commitFocusedField(doc: Document = document): Promise<void> {
  const focused = doc.activeElement as HTMLElement | null;
  if (focused && focused !== doc.body) focused.blur();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
