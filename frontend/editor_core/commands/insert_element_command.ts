import { newId } from "../ids";
import type { TimelineElement, TimelineTrack, TrackType } from "../model";
import {
  DEFAULT_ELEMENT_DURATION,
  canPlace,
  getMainTrack,
  insertionIndex,
  isVisual,
  mainTrackStart,
  newTrack,
  overlaps,
  placementError,
  trackTypeFor,
} from "../timeline/track_rules";
import { TimelineCommand, type EditorContext } from "./command";

export type Placement =
  { mode: "explicit"; trackId: string } | { mode?: "auto"; trackType?: TrackType; insertIndex?: number };

type NewElement = Partial<TimelineElement> & { type: string };

function refusal(element: NewElement): string | null {
  const needsMedia =
    element.type === "video" ||
    element.type === "image" ||
    (element.type === "audio" && element.sourceType === "upload");
  if (needsMedia && !element.mediaId) return "Element requires mediaId";
  if (element.type === "audio" && element.sourceType === "library" && !element.sourceUrl)
    return "Library audio element must have sourceUrl";
  if (element.type === "text" && !element.content) return "Text element must have content";
  return null;
}

export class InsertElementCommand extends TimelineCommand {
  readonly elementId = newId();

  constructor(
    editor: EditorContext,
    private readonly element: NewElement,
    private readonly placement: Placement,
  ) {
    super(editor);
  }

  execute(): void {
    this.saveState();
    const { timeline } = this.editor;
    const tracks = timeline.getTracks();
    if (tracks.length === 0) return console.error("Tracks not available");
    const invalid = refusal(this.element);
    if (invalid) return console.error(invalid);
    const element = {
      trimStart: 0,
      trimEnd: 0,
      duration: DEFAULT_ELEMENT_DURATION,
      startTime: 0,
      ...this.element,
      id: this.elementId,
    } as TimelineElement;
    const visual = isVisual(element);
    const wasEmpty = tracks.every((t) => t.elements.length === 0);
    if (visual && tracks.some((t) => t.elements.some(isVisual)))
      return console.error("Only one visual clip is allowed in the timeline");

    const next = this.place(tracks, element, visual);
    if (!next) return;
    timeline.updateTracks(next);
    if (wasEmpty && visual) this.adoptMediaSettings(element);
  }

  private place(tracks: TimelineTrack[], element: TimelineElement, visual: boolean): TimelineTrack[] | null {
    const append = (track: TimelineTrack, el: TimelineElement) =>
      tracks.map((t) => (t.id === track.id ? { ...t, elements: [...t.elements, el] } : t));
    const placement = this.placement;
    if (placement.mode === "explicit") {
      const track = tracks.find((t) => t.id === placement.trackId);
      if (!track) return (console.error("Track not found:", placement.trackId), null);
      if (!canPlace(element.type, track.type)) return (console.error(placementError(element.type, track.type)), null);
      if (visual && !track.isMain) return (console.error("Visual clip must be inserted on the main track"), null);
      return append(track, { ...element, startTime: mainTrackStart(track, element.startTime) });
    }
    if (visual) {
      const main = getMainTrack(tracks);
      const start = mainTrackStart(main, element.startTime);
      if (overlaps(main, start, start + element.duration))
        return (console.error("Main track already contains a visual clip"), null);
      return append(main, { ...element, startTime: start });
    }
    const type = placement.trackType ?? trackTypeFor(element.type);
    if (!canPlace(element.type, type)) return (console.error(placementError(element.type, type)), null);
    const start = element.startTime;
    const free = tracks.find(
      (t) => t.type === type && !(t.type === "video" && t.isMain) && !overlaps(t, start, start + element.duration),
    );
    if (free) return append(free, element);
    const created = { ...newTrack(type), elements: [element] };
    let at = placement.insertIndex;
    if (at === undefined) {
      const firstVideo = tracks.findIndex((t) => t.type === "video");
      at = type === "text" && firstVideo >= 0 ? firstVideo : insertionIndex(tracks, type);
    }
    const out = [...tracks];
    out.splice(Math.min(Math.max(0, at), out.length), 0, created);
    return out;
  }

  private adoptMediaSettings(element: TimelineElement): void {
    const { project, media } = this.editor;
    const active = project.getActiveOrNull();
    const asset = element.mediaId ? media.getAsset(element.mediaId as string) : undefined;
    if (!active || !asset?.width || !asset?.height) return;
    const size = { width: asset.width, height: asset.height };
    const updates: Record<string, unknown> = { canvasSize: size };
    if (!active.settings.originalCanvasSize) updates.originalCanvasSize = size;
    if (element.type === "video" && asset.fps) updates.fps = asset.fps;
    project.updateSettings(updates, false);
  }
}
