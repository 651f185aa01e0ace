import { TrackCommand } from "./command";

export class RemoveTrackCommand extends TrackCommand {
  execute(): void {
    this.saveState();
    const tracks = this.editor.timeline.getTracks();
    const track = tracks.find((t) => t.id === this.trackId);
    if (!track || (track.type === "video" && track.isMain)) return;
    this.editor.timeline.updateTracks(tracks.filter((t) => t.id !== this.trackId));
  }
}
