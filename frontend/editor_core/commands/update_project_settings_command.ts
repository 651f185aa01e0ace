import type { ProjectSettings } from "../model";
import { Command, type EditorContext } from "./command";

export class UpdateProjectSettingsCommand extends Command {
  private kept: { settings: ProjectSettings; updatedAt: Date } | null = null;

  constructor(
    private readonly editor: EditorContext,
    private readonly updates: Partial<ProjectSettings>,
    private readonly markDirty: () => void,
  ) {
    super();
  }

  execute(): void {
    const active = this.editor.project.getActiveOrNull();
    if (!active) return;
    this.kept = { settings: active.settings, updatedAt: active.metadata.updatedAt };
    this.editor.project.replaceSettings({ ...active.settings, ...this.updates }, new Date());
    this.markDirty();
  }

  undo(): void {
    if (!this.kept || !this.editor.project.getActiveOrNull()) return;
    this.editor.project.replaceSettings(this.kept.settings, this.kept.updatedAt);
    this.markDirty();
  }
}
