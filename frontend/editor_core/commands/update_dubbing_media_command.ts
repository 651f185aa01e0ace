import { Command, type EditorContext } from "./command";

export class UpdateDubbingMediaCommand<T = unknown> extends Command {
  private before: T | undefined;

  constructor(
    private readonly editor: EditorContext,
    private readonly mediaId: string,
    private readonly update: (current: T | undefined) => T,
    before?: T,
  ) {
    super();
    this.before = before;
  }

  execute(): void {
    const current = this.editor.project.getActiveOrNull()?.dubbingData?.[this.mediaId] as T | undefined;
    if (this.before === undefined) this.before = current;
    this.editor.project.updateDubbingData((data) => ({ ...data, [this.mediaId]: this.update(current) }));
  }

  undo(): void {
    const before = this.before;
    this.editor.project.updateDubbingData((data) => {
      if (before !== undefined) return { ...data, [this.mediaId]: before };
      const { [this.mediaId]: _dropped, ...rest } = data;
      return rest;
    });
  }
}
