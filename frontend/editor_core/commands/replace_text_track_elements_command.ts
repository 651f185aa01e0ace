import type { TextElement } from "../model";
import { SubtitleSnapshotCommand, type EditorContext } from "./command";

export class ReplaceTextTrackElementsCommand extends SubtitleSnapshotCommand {
  constructor(
    editor: EditorContext,
    private readonly trackId: string,
    private readonly elements: TextElement[],
  ) {
    super(editor);
  }

  execute(): void {
    this.takeSnapshot([this.trackId], false);
    this.editor.subtitle.replaceTrackCues({ trackId: this.trackId, cues: this.elements });
    this.editor.timeline.notifySubtitleProjectionChanged();
  }
}
