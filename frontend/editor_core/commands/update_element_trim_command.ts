import { isLocked } from "../timeline/track_rules";
import { TimelineCommand, type EditorContext } from "./command";

export interface TrimArgs {
  elementId: string;
  trimStart: number;
  trimEnd: number;
  startTime?: number;
  duration?: number;
}

export class UpdateElementTrimCommand extends TimelineCommand {
  constructor(
    editor: EditorContext,
    private readonly args: TrimArgs,
  ) {
    super(editor);
  }

  execute(): void {
    this.saveState();
    const { elementId, trimStart, trimEnd, startTime, duration } = this.args;
    const tracks = this.editor.timeline.getTracks();
    const track = tracks.find((t) => t.elements.some((e) => e.id === elementId));
    const element = track?.elements.find((e) => e.id === elementId);
    if (!track || !element || isLocked(track, element)) return;
    const next = {
      ...element,
      trimStart,
      trimEnd,
      ...(startTime !== undefined ? { startTime } : {}),
      ...(duration !== undefined ? { duration } : {}),
    };
    this.editor.timeline.updateTracks(
      tracks.map((t) => (t === track ? { ...t, elements: t.elements.map((e) => (e.id === elementId ? next : e)) } : t)),
    );
  }
}
