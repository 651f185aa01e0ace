// What a drag or resize shows while it lasts: where the moved block is drawn
// and the snap point. Kept in a small store of its own so that a mouse move
// redraws the moved block and the snap line, not the panel and its rows.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { SnapPoint } from "./snapping";

/** The moved element and where it is drawn until the gesture commits. */
export interface LiveBlock {
  trackId: string;
  elementId: string;
  startTime: number;
  duration: number;
  /** Vertical offset from its row, in pixels. */
  offsetY: number;
  /** Released: drawn exactly as it will be once the core has the move, until then. */
  settled?: boolean;
}

export interface GestureView {
  live: LiveBlock | null;
  snapPoint: SnapPoint | null;
}

export type GestureStore = StoreApi<GestureView>;

export const createGestureStore = (): GestureStore => createStore<GestureView>(() => ({ live: null, snapPoint: null }));

export function sameLiveBlock(a: LiveBlock | null, b: LiveBlock | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return (
    a.trackId === b.trackId &&
    a.elementId === b.elementId &&
    a.startTime === b.startTime &&
    a.duration === b.duration &&
    a.offsetY === b.offsetY &&
    !!a.settled === !!b.settled
  );
}

/** Sets what the gesture shows; unchanged values notify nobody. */
export function showGesture(store: GestureStore, next: Partial<GestureView>): void {
  const now = store.getState();
  const live = next.live === undefined || sameLiveBlock(now.live, next.live) ? now.live : next.live;
  const snapPoint = next.snapPoint === undefined ? now.snapPoint : next.snapPoint;
  if (live !== now.live || snapPoint !== now.snapPoint) store.setState({ live, snapPoint });
}

/** Where this element is drawn while moved, else null (stable while it is not). */
export const useLiveBlock = (store: GestureStore, elementId: string): LiveBlock | null =>
  useStore(store, (s) => (s.live?.elementId === elementId ? s.live : null));

/** The id of this track's moved element: its row keeps it drawn outside the visible window. */
export const useLiftedElementId = (store: GestureStore, trackId: string): string | null =>
  useStore(store, (s) => (s.live?.trackId === trackId ? s.live.elementId : null));

export const useGestureSnapPoint = (store: GestureStore): SnapPoint | null => useStore(store, (s) => s.snapPoint);
