// Where a dragged or dropped element lands: an existing track that suits it and
// has room, or a new track above or below the one under the mouse.
import type { ElementType, TimelineTrack } from "../../editor_core/model";
import { canPlace, mainTrackStart, overlaps } from "../../editor_core/timeline/track_rules";
import { TRACK_GAP, trackHeight } from "./geometry";

export interface DropTarget {
  trackIndex: number;
  isNewTrack: boolean;
  insertPosition: "above" | "below" | null;
  xPosition: number;
}

export type VerticalDirection = "up" | "down" | null;

export interface DropTargetInput {
  elementType: ElementType;
  mouseX: number;
  mouseY: number;
  tracks: readonly TimelineTrack[];
  playheadTime: number;
  isExternalDrop: boolean;
  elementDuration: number;
  pixelsPerSecond: number;
  zoomLevel: number;
  verticalDragDirection?: VerticalDirection;
  startTimeOverride?: number;
  excludeElementId?: string;
}

/** The track under y (with the gap rule), and whether y is in its upper half. */
function trackUnder(
  tracks: readonly TimelineTrack[],
  y: number,
  direction: VerticalDirection,
): { index: number; upperHalf: boolean } | null {
  let top = 0;
  for (let i = 0; i < tracks.length; i++) {
    const h = trackHeight(tracks[i].type);
    if (y >= top && y < top + h) return { index: i, upperHalf: y < top + h / 2 };
    const gapEnd = top + h + TRACK_GAP;
    if (y >= top + h && y < gapEnd && i < tracks.length - 1 && direction) {
      return direction === "up" ? { index: i, upperHalf: false } : { index: i + 1, upperHalf: true };
    }
    top = gapEnd;
  }
  return null;
}

export function computeDropTarget(input: DropTargetInput): DropTarget | null {
  const { elementType, tracks, elementDuration } = input;
  const direction = input.verticalDragDirection ?? null;
  const start =
    input.startTimeOverride ??
    (input.isExternalDrop ? input.playheadTime : Math.max(0, input.mouseX / (input.pixelsPerSecond * input.zoomLevel)));
  const isAudio = elementType === "audio";
  if (tracks.length === 0)
    return { trackIndex: 0, isNewTrack: true, insertPosition: isAudio ? "below" : null, xPosition: start };

  const mainIndex = tracks.findIndex((t) => t.type === "video" && t.isMain === true);
  const under = trackUnder(tracks, input.mouseY, direction);
  if (!under) {
    if (isAudio) return { trackIndex: tracks.length, isNewTrack: true, insertPosition: "below", xPosition: start };
    if (input.mouseY < 0) return { trackIndex: 0, isNewTrack: true, insertPosition: "above", xPosition: start };
    return { trackIndex: Math.max(0, mainIndex), isNewTrack: true, insertPosition: "above", xPosition: start };
  }

  const track = tracks[under.index];
  const suits = canPlace(elementType, track.type);
  if (suits && !overlaps(track, start, start + elementDuration, input.excludeElementId)) {
    const x = track.isMain ? mainTrackStart(track, start, input.excludeElementId) : start;
    return { trackIndex: under.index, isNewTrack: false, insertPosition: null, xPosition: x };
  }

  const above = under.upperHalf || (!suits && direction === "up");
  if (isAudio) {
    if (mainIndex >= 0 && under.index <= mainIndex)
      return { trackIndex: mainIndex + 1, isNewTrack: true, insertPosition: "below", xPosition: start };
    return {
      trackIndex: above ? under.index : under.index + 1,
      isNewTrack: true,
      insertPosition: above ? "above" : "below",
      xPosition: start,
    };
  }
  let index = above ? under.index : under.index + 1;
  let position: "above" | "below" = above ? "above" : "below";
  if (mainIndex >= 0 && index > mainIndex) {
    index = mainIndex;
    position = "above";
  }
  const firstAudio = tracks.findIndex((t) => t.type === "audio");
  if (firstAudio >= 0 && index >= firstAudio) {
    index = firstAudio;
    position = "above";
  }
  return { trackIndex: index, isNewTrack: true, insertPosition: position, xPosition: start };
}
