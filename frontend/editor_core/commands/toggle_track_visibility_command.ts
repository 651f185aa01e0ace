import { TrackCommand } from "./command";

export class ToggleTrackVisibilityCommand extends TrackCommand {
  execute(): void {
    this.updateTrack((t) => (t.type === "text" ? { ...t, hidden: !t.hidden } : t));
  }
}
