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
