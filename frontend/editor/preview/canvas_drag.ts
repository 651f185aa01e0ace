// Dragging the selected elements' positions on the preview canvas: live while
// the pointer moves, one undo entry when it is released.
import type { TimelineElement, TimelineTrack, Transform } from "../../editor_core/model";
import type { ElementRef } from "../../editor_core/timeline/timeline_manager";

export interface CanvasRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** A pointer position in the canvas's logical units; (0, 0) for a canvas with no size. */
export function screenToCanvas(
  clientX: number,
  clientY: number,
  rect: CanvasRect,
  logical: { width: number; height: number },
): { x: number; y: number } {
  if (rect.width <= 0 || rect.height <= 0) return { x: 0, y: 0 };
  return {
    x: ((clientX - rect.left) * logical.width) / rect.width,
    y: ((clientY - rect.top) * logical.height) / rect.height,
  };
}

export interface DragTimeline {
  getTracks(): TimelineTrack[];
  updateTracks(tracks: TimelineTrack[]): void;
  updateElements(args: {
    updates: { trackId: string; elementId: string; updates: Partial<TimelineElement> }[];
    pushHistory?: boolean;
  }): void;
}

interface Taken {
  trackId: string;
  elementId: string;
  initialTransform: Transform;
}

interface DragState {
  startX: number;
  startY: number;
  tracksSnapshot: TimelineTrack[];
  elements: Taken[];
}

const CLICK_TOLERANCE = 0.5;
const MOVABLE = new Set(["video", "image", "text"]);

const DEFAULT_TRANSFORM: Transform = { scale: 1, position: { x: 0, y: 0 }, rotate: 0 } as Transform;

export class CanvasDrag {
  private state: DragState | null = null;

  constructor(
    private readonly timeline: DragTimeline,
    private readonly selection: () => ElementRef[],
  ) {}

  isDragging(): boolean {
    return this.state !== null;
  }

  /** Starts a drag of the selected visual elements; false when there is nothing to move. */
  down(point: { x: number; y: number }): boolean {
    const selected = this.selection();
    if (selected.length === 0) return false;
    const tracks = this.timeline.getTracks();
    const elements: Taken[] = [];
    for (const ref of selected) {
      const element = tracks.find((t) => t.id === ref.trackId)?.elements.find((e) => e.id === ref.elementId);
      if (!element || !MOVABLE.has(element.type)) continue;
      const transform = (element as { transform?: Transform }).transform ?? DEFAULT_TRANSFORM;
      elements.push({ ...ref, initialTransform: transform });
    }
    if (elements.length === 0) return false;
    this.state = { startX: point.x, startY: point.y, tracksSnapshot: tracks, elements };
    return true;
  }

  private static updates(s: DragState, dx: number, dy: number) {
    return s.elements.map((e) => {
      const position = e.initialTransform.position ?? { x: 0, y: 0 };
      return {
        trackId: e.trackId,
        elementId: e.elementId,
        updates: {
          transform: { ...e.initialTransform, position: { x: position.x + dx, y: position.y + dy } },
        } as Partial<TimelineElement>,
      };
    });
  }

  move(point: { x: number; y: number }): void {
    const s = this.state;
    if (!s) return;
    const updates = CanvasDrag.updates(s, point.x - s.startX, point.y - s.startY);
    this.timeline.updateElements({ updates, pushHistory: false });
  }

  up(point: { x: number; y: number }): void {
    const s = this.state;
    if (!s) return;
    this.state = null;
    const dx = point.x - s.startX;
    const dy = point.y - s.startY;
    if (Math.abs(dx) <= CLICK_TOLERANCE && Math.abs(dy) <= CLICK_TOLERANCE) return;
    // Back to where the gesture began, then one entry that undo returns from.
    this.timeline.updateTracks(s.tracksSnapshot);
    this.timeline.updateElements({ updates: CanvasDrag.updates(s, dx, dy), pushHistory: true });
  }

  /** Ends a drag without keeping it (the pointer was lost). */
  cancel(): void {
    const s = this.state;
    this.state = null;
    if (s) this.timeline.updateTracks(s.tracksSnapshot);
  }
}
