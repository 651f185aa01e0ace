import type { ElementRef } from "../timeline/timeline_manager";
import { TimelineCommand, type EditorContext } from "./command";

export class ToggleElementsMutedCommand extends TimelineCommand {
  constructor(
    editor: EditorContext,
    private readonly targets: ElementRef[],
  ) {
    super(editor);
  }

  execute(): void {
    this.saveState();
    const pairs = this.editor.timeline
      .getElementsWithTracks({ elements: this.targets })
      .filter(({ element }) => element.type === "audio" || element.type === "video");
    if (pairs.length === 0) return;
    const muted = pairs.some(({ element }) => !element.muted);
    const ids = new Set(pairs.map(({ element }) => element.id));
    const tracks = this.editor.timeline.getTracks().map((t) => ({
      ...t,
      elements: t.elements.map((e) => (ids.has(e.id) ? { ...e, muted } : e)),
    }));
    this.editor.timeline.updateTracks(tracks);
  }
}
