import { TimelineCommand, mapTrack, type EditorContext } from "./command";

export class ToggleTrackMuteCommand extends TimelineCommand {
  constructor(
    editor: EditorContext,
    private readonly trackId: string,
  ) {
    super(editor);
  }

  execute(): void {
    this.saveState();
    const tracks = this.editor.timeline.getTracks();
    this.editor.timeline.updateTracks(
      mapTrack(tracks, this.trackId, (t) => (t.type === "text" ? t : { ...t, muted: !t.muted })),
    );
  }
}
