import { TrackCommand } from "./command";

export class ToggleTrackMuteCommand extends TrackCommand {
  execute(): void {
    this.updateTrack((t) => (t.type === "text" ? t : { ...t, muted: !t.muted }));
  }
}
