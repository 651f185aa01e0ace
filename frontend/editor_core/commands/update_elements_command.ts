import type { TextElement, TimelineElement } from "../model";
import { CueOrTimelineCommand, mapTrack, type EditorContext } from "./command";

export class UpdateElementsCommand extends CueOrTimelineCommand {
  constructor(
    editor: EditorContext,
    private readonly trackId: string,
    private readonly elementId: string,
    private readonly updates: Partial<TimelineElement>,
    private readonly committed: boolean,
  ) {
    super(editor);
  }

  execute(): void {
    const { subtitle, timeline } = this.editor;
    if (this.isCue(this.trackId, this.elementId)) {
      // Outside the history (a typed key) nothing undoes it: no copy of the track is kept.
      if (this.committed) this.snapshotCues([this.trackId]);
      subtitle.patchCue({ id: this.elementId, patch: this.updates as Partial<TextElement>, committed: this.committed });
      const keys = Object.keys(this.updates);
      const typing = keys.length === 1 && keys[0] === "content" && typeof this.updates.content === "string";
      // Keystrokes reach the screens through the cue's own signal.
      if (!typing) timeline.notifySubtitleProjectionChanged();
      return;
    }
    this.saveState();
    timeline.updateTracks(
      mapTrack(timeline.getTracks(), this.trackId, (t) => ({
        ...t,
        elements: t.elements.map((e) => (e.id === this.elementId ? ({ ...e, ...this.updates } as TimelineElement) : e)),
      })),
    );
  }
}
