import { isLocked } from "../timeline/track_rules";
import { CueOrTimelineCommand, mapTrack, type EditorContext } from "./command";

export class UpdateElementDurationCommand extends CueOrTimelineCommand {
  constructor(
    editor: EditorContext,
    private readonly trackId: string,
    private readonly elementId: string,
    private readonly duration: number,
  ) {
    super(editor);
  }

  execute(): void {
    if (this.isCue(this.trackId, this.elementId)) {
      this.snapshotCues([this.trackId]);
      this.editor.subtitle.patchCue({ id: this.elementId, patch: { duration: this.duration } });
      this.editor.timeline.notifySubtitleProjectionChanged();
      return;
    }
    this.saveState();
    const tracks = this.editor.timeline.getTracks();
    const track = tracks.find((t) => t.id === this.trackId);
    const element = track?.elements.find((e) => e.id === this.elementId);
    if (!track || !element || isLocked(track, element)) return;
    this.editor.timeline.updateTracks(
      mapTrack(tracks, this.trackId, (t) => ({
        ...t,
        elements: t.elements.map((e) => (e.id === this.elementId ? { ...e, duration: this.duration } : e)),
      })),
    );
  }
}
