import type { TimelineTrack, TrackType } from "../model";
import { canPlace, insertionIndex, isLocked, mainTrackStart, newTrack, placementError } from "../timeline/track_rules";
import { TimelineCommand, type EditorContext } from "./command";

export interface MoveArgs {
  sourceTrackId: string;
  targetTrackId: string;
  elementId: string;
  newStartTime: number;
  createTrack?: { type: TrackType; index?: number };
}

/** Non-audio tracks first, then audio tracks, each group in its order. */
function audioLast(tracks: TimelineTrack[]): TimelineTrack[] {
  const firstAudio = tracks.findIndex((t) => t.type === "audio");
  if (firstAudio < 0 || !tracks.slice(firstAudio).some((t) => t.type !== "audio")) return tracks;
  return [...tracks.filter((t) => t.type !== "audio"), ...tracks.filter((t) => t.type === "audio")];
}

export class MoveElementCommand extends TimelineCommand {
  private createdTrackId: string | null = null;

  constructor(
    editor: EditorContext,
    private readonly args: MoveArgs,
  ) {
    super(editor);
  }

  execute(): void {
    this.saveState();
    const { sourceTrackId, targetTrackId, elementId, newStartTime, createTrack } = this.args;
    let tracks = this.editor.timeline.getTracks();
    const source = tracks.find((t) => t.id === sourceTrackId);
    const element = source?.elements.find((e) => e.id === elementId);
    if (!source || !element) return console.error("Source track or element not found");
    if (isLocked(source, element)) return;
    let target = tracks.find((t) => t.id === targetTrackId);
    if (!target && createTrack) {
      const created = newTrack(createTrack.type);
      // Redo recreates the same track.
      created.id = this.createdTrackId ?? created.id;
      this.createdTrackId = created.id;
      const at = createTrack.index ?? insertionIndex(tracks, createTrack.type);
      tracks = [...tracks];
      tracks.splice(Math.min(Math.max(0, at), tracks.length), 0, created);
      target = created;
    }
    if (!target) return console.error("Target track not found");
    if (!canPlace(element.type, target.type)) return console.error(placementError(element.type, target.type));
    const moved = { ...element, startTime: mainTrackStart(target, newStartTime, element.id) };
    const targetId = target.id;
    let next: TimelineTrack[];
    if (targetId === source.id) {
      next = tracks.map((t) =>
        t.id === source.id ? { ...t, elements: t.elements.map((e) => (e.id === elementId ? moved : e)) } : t,
      );
    } else {
      next = tracks
        .map((t) => {
          if (t.id === source.id) return { ...t, elements: t.elements.filter((e) => e.id !== elementId) };
          if (t.id === targetId) return { ...t, elements: [...t.elements, moved] };
          return t;
        })
        .filter((t) => t.id !== source.id || t.elements.length > 0 || (t.type === "video" && t.isMain));
    }
    this.editor.timeline.updateTracks(audioLast(next));
  }
}
