// What the editing timeline's pointer hooks share: the core, the zoom and
// frame rate, and where the track rows sit on screen.
import type { RefObject } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import type { TimelineElement } from "../../editor_core/model";
import type { LiveBlock } from "./gesture_view";
import type { SnapPoint } from "./snapping";

export interface TimelineInteraction {
  core: EditorCore;
  zoomLevel: number;
  fps: number;
  /** The element holding the track rows; its box moves with the scroll. */
  rowsRef: RefObject<HTMLElement | null>;
  tracksScrollRef: RefObject<HTMLElement | null>;
  snappingEnabled: boolean;
  setSnapPoint(point: SnapPoint | null): void;
  /** Draws the moved or resized element where the gesture has it, or back at its own place. */
  showLive(block: LiveBlock | null): void;
  /** Whether a click on the element seeks inside it. */
  carriesAudio(element: TimelineElement): boolean;
  /** Scrolls near the view's edges; `follow` runs after each step so the dragged time keeps up. */
  onAutoScroll: { update(clientX: number, follow?: () => void): void; stop(): void };
}

/** A mouse position in track-row content coordinates (scroll included). */
export function contentPoint(rows: HTMLElement | null, clientX: number, clientY: number): { x: number; y: number } {
  const rect = rows?.getBoundingClientRect();
  return { x: clientX - (rect?.left ?? 0), y: clientY - (rect?.top ?? 0) };
}

/**
 * The track rows' place on screen taken once at a press, kept in step with
 * the tracks' scroll through scroll events: a gesture's moves then convert
 * mouse positions without a layout read.
 */
export class RowsAnchor {
  private readonly left: number;
  private readonly top: number;
  private readonly scrollLeft: number;
  private readonly scrollTop: number;
  private dx = 0;
  private dy = 0;

  constructor(
    rows: HTMLElement | null,
    private readonly scroller: HTMLElement | null,
  ) {
    const rect = rows?.getBoundingClientRect();
    this.left = rect?.left ?? 0;
    this.top = rect?.top ?? 0;
    this.scrollLeft = scroller?.scrollLeft ?? 0;
    this.scrollTop = scroller?.scrollTop ?? 0;
    scroller?.addEventListener("scroll", this.follow, { passive: true });
  }

  /** Takes the scroll as it is now (after a scroll of our own, before its event). */
  readonly follow = (): void => {
    if (!this.scroller) return;
    this.dx = this.scroller.scrollLeft - this.scrollLeft;
    this.dy = this.scroller.scrollTop - this.scrollTop;
  };

  /** A mouse position in track-row content coordinates. */
  point(clientX: number, clientY: number): { x: number; y: number } {
    return { x: clientX - this.left + this.dx, y: clientY - this.top + this.dy };
  }

  release(): void {
    this.scroller?.removeEventListener("scroll", this.follow);
  }
}

export const hasModifier = (e: { ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }): boolean =>
  e.ctrlKey || e.metaKey || e.shiftKey;

/**
 * The click the engine sends after a gesture's mouseup goes to what the press
 * and the release share: the track rows when the block stayed behind the mouse
 * (held by a neighbour or its source's length). It is the gesture's end, not a
 * click on empty space that clears the selection. It comes in the release's
 * own task, or not at all.
 */
export function swallowNextClick(): void {
  const swallow = (event: MouseEvent) => event.stopPropagation();
  window.addEventListener("click", swallow, { capture: true, once: true });
  setTimeout(() => window.removeEventListener("click", swallow, { capture: true }), 0);
}
