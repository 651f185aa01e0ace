import { newId } from "../ids";
import type { TrackType } from "../model";
import { findMainTrack, insertionIndex, newTrack } from "../timeline/track_rules";
import { TimelineCommand, type EditorContext } from "./command";

export class AddTrackCommand extends TimelineCommand {
  trackId = newId();
  private readonly drawnId = this.trackId;

  constructor(
    editor: EditorContext,
    private readonly type: TrackType,
    private readonly index?: number,
  ) {
    super(editor);
  }

  execute(): void {
    this.saveState();
    const tracks = this.editor.timeline.getTracks();
    if (this.type === "video") {
      const existing = findMainTrack(tracks) ?? tracks.find((t) => t.type === "video");
      if (existing) {
        this.trackId = existing.id;
        return;
      }
    }
    this.trackId = this.drawnId;
    const track = { ...newTrack(this.type), id: this.drawnId };
    const at = this.index ?? insertionIndex(tracks, this.type);
    const next = [...tracks];
    next.splice(Math.min(Math.max(0, at), next.length), 0, track);
    this.editor.timeline.updateTracks(next);
  }
}
