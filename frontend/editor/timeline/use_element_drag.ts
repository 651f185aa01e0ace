// Pressing, clicking and dragging an element: selection, seeking into sound,
// and moves within and between tracks (snapped, frame-rounded, kept off
// neighbouring cues), each one undoable move. While the mouse moves, only the
// moved block and the snap line are redrawn (through the gesture view); the
// panel renders when a drag starts and ends and when the new-track target
// changes, and the core gets one move on release.
import { useCallback, useEffect, useRef, useState } from "react";
import type { TimelineElement, TimelineTrack } from "../../editor_core/model";
import { isLocked, mainTrackStart } from "../../editor_core/timeline/track_rules";
import { CommitAfterPaint } from "./commit_after_paint";
import { computeDropTarget, type DropTarget } from "./drop_target";
import { FrameMoves } from "./frame_moves";
import { frameClamp, frameRound, movedBeyondSlop, pixelsPerSecond, timeToX, xToTime } from "./geometry";
import { hasModifier, RowsAnchor, swallowNextClick, type TimelineInteraction } from "./interaction_context";
import { clampToNeighbours, neighbourLimits, type NeighbourLimits } from "./neighbour_limits";
import { elementPressOutcome } from "./pointer_rules";
import { indexSnapPoints, snapMovedElement, type SnapIndex } from "./snapping";

export interface DragState {
  isDragging: boolean;
  elementId: string | null;
  trackId: string | null;
  startMouseX: number;
  startMouseY: number;
  startElementTime: number;
  clickOffsetTime: number;
  currentTime: number;
  currentMouseY: number;
}

export const IDLE_DRAG: DragState = {
  isDragging: false,
  elementId: null,
  trackId: null,
  startMouseX: 0,
  startMouseY: 0,
  startElementTime: 0,
  clickOffsetTime: 0,
  currentTime: 0,
  currentMouseY: 0,
};

interface Pending {
  element: TimelineElement;
  track: TimelineTrack;
  downX: number;
  downY: number;
  clientX: number;
  clientY: number;
  modifier: boolean;
  locked: boolean;
  clickOffset: number;
  /** Taken once per gesture: nothing else moves while one element is dragged. */
  snapPoints: SnapIndex | null;
  limits: NeighbourLimits | null;
  /** The last mouse position, for the time under it after an edge scroll. */
  lastClientX: number;
  lastClientY: number;
  /** Where the rows sit: moves read no layout. */
  rows: RowsAnchor;
}

export function useElementDrag(ix: TimelineInteraction): {
  /** The drag as it started (`currentTime` is not followed: the moved block shows it). */
  dragState: DragState;
  /** Set only while the drag would make a new track, and only when that target changes. */
  dropTarget: DropTarget | null;
  onElementMouseDown(event: React.MouseEvent, track: TimelineTrack, element: TimelineElement): void;
} {
  const [dragState, setDragState] = useState<DragState>(IDLE_DRAG);
  const [dropTarget, setDropTarget] = useState<DropTarget | null>(null);
  const ixRef = useRef(ix);
  ixRef.current = ix;
  const pending = useRef<Pending | null>(null);
  const drag = useRef<DragState>(IDLE_DRAG);
  const shownTarget = useRef<DropTarget | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const commitLater = useRef(new CommitAfterPaint());

  const showTarget = (target: DropTarget | null) => {
    const now = shownTarget.current;
    if (now === target) return;
    if (now && target && now.trackIndex === target.trackIndex && now.insertPosition === target.insertPosition) return;
    shownTarget.current = target;
    setDropTarget(target);
  };

  const targetFor = (state: DragState, p: { x: number; y: number }, element: TimelineElement) => {
    const { core, zoomLevel } = ixRef.current;
    return computeDropTarget({
      elementType: element.type,
      mouseX: p.x,
      mouseY: p.y,
      tracks: core.timeline.getTracks(),
      playheadTime: core.playback.currentTime,
      isExternalDrop: false,
      elementDuration: element.duration,
      pixelsPerSecond: 50,
      zoomLevel,
      verticalDragDirection: p.y < state.startMouseY ? "up" : p.y > state.startMouseY ? "down" : null,
      startTimeOverride: state.currentTime,
      excludeElementId: element.id,
    });
  };

  const move = useCallback((clientX: number, clientY: number) => {
    const pend = pending.current;
    if (!pend) return;
    const { core, zoomLevel, fps, snappingEnabled, setSnapPoint, showLive, onAutoScroll } = ixRef.current;
    pend.lastClientX = clientX;
    pend.lastClientY = clientY;
    const p = pend.rows.point(clientX, clientY);
    const starting = !drag.current.isDragging;
    if (starting && !movedBeyondSlop(clientX - pend.clientX, clientY - pend.clientY)) return;
    const ref = { trackId: pend.track.id, elementId: pend.element.id };
    if (!core.selection.isSelected(ref)) core.selection.select(ref);
    let time = frameRound(Math.max(0, xToTime(p.x, zoomLevel) - pend.clickOffset), fps);
    let snap = null;
    if (snappingEnabled) {
      pend.snapPoints ??= indexSnapPoints({
        tracks: core.timeline.getTracks(),
        playheadTime: core.playback.currentTime,
        excludeElementId: pend.element.id,
      });
      const r = snapMovedElement({
        targetTime: time,
        elementDuration: pend.element.duration,
        snapPoints: pend.snapPoints,
        zoomLevel,
      });
      time = r.snappedTime;
      snap = r.snapPoint;
    }
    if (pend.element.type === "text") {
      pend.limits ??= neighbourLimits(
        core.timeline.getTrackById({ trackId: pend.track.id })?.elements ?? [],
        pend.element.startTime,
        pend.element.id,
      );
      const held = clampToNeighbours(time, pend.element.duration, pend.limits) ?? time;
      // A neighbour holds the block away from the snapped time: no line where the block is not.
      if (held !== time) snap = null;
      time = held;
    }
    const next: DragState = {
      isDragging: true,
      elementId: pend.element.id,
      trackId: pend.track.id,
      startMouseX: pend.downX,
      startMouseY: pend.downY,
      startElementTime: pend.element.startTime,
      clickOffsetTime: pend.clickOffset,
      currentTime: time,
      currentMouseY: p.y,
    };
    drag.current = next;
    if (starting) setDragState(next);
    showLive({
      trackId: pend.track.id,
      elementId: pend.element.id,
      startTime: time,
      duration: pend.element.duration,
      offsetY: p.y - pend.downY,
    });
    setSnapPoint(snap);
    const target = targetFor(next, p, pend.element);
    showTarget(target?.isNewTrack ? target : null);
    onAutoScroll.update(clientX, () => {
      const now = pending.current;
      if (!now) return;
      now.rows.follow();
      move(now.lastClientX, now.lastClientY);
    });
  }, []);

  const finish = useCallback((clientX: number, clientY: number) => {
    const pend = pending.current;
    pending.current = null;
    detach.current?.();
    detach.current = null;
    const { core, fps, setSnapPoint, showLive, onAutoScroll, carriesAudio } = ixRef.current;
    onAutoScroll.stop();
    const state = drag.current;
    drag.current = IDLE_DRAG;
    if (state.isDragging) setDragState(IDLE_DRAG);
    showTarget(null);
    setSnapPoint(null);
    // The block goes back to its own place in the same task as any move below: one paint.
    const settle = () => {
      if (state.isDragging) showLive(null);
    };
    if (!pend) return settle();
    const moved = movedBeyondSlop(clientX - pend.clientX, clientY - pend.clientY);
    if (state.isDragging && moved) swallowNextClick();
    if (!state.isDragging || !moved) {
      settle();
      if (moved) return;
      // A click.
      if (pend.modifier) return;
      const ref = { trackId: pend.track.id, elementId: pend.element.id };
      if (carriesAudio(pend.element)) {
        const rect = elementBox(pend, ixRef.current.zoomLevel);
        if (rect) {
          const p = pend.rows.point(clientX, clientY);
          const t = pend.element.startTime + ((p.x - rect.left) / rect.width) * pend.element.duration;
          core.playback.seek({ time: frameClamp(t, fps > 0 ? fps : 30, core.timeline.getTotalDuration()) });
        }
      }
      if (!core.selection.isSelected(ref)) core.selection.select(ref);
      return;
    }
    const p = pend.rows.point(clientX, clientY);
    const target = targetFor(state, p, pend.element);
    if (!target) return settle();
    const source = pend.track;
    if (target.isNewTrack) {
      settle();
      core.timeline.moveElement({
        sourceTrackId: source.id,
        targetTrackId: "",
        elementId: pend.element.id,
        newStartTime: state.currentTime,
        createTrack: { type: source.type, index: target.trackIndex },
      });
      return;
    }
    const tracks = core.timeline.getTracks();
    const dest = tracks[target.trackIndex];
    if (!dest) return settle();
    let start = target.xPosition;
    if (pend.element.type === "text") {
      const reference = dest.id === source.id ? state.startElementTime : state.currentTime;
      const clamped = clampToNeighbours(
        start,
        pend.element.duration,
        neighbourLimits(dest.elements, reference, pend.element.id),
      );
      if (clamped === null) return settle();
      start = clamped;
    }
    if (dest.id === source.id && start === pend.element.startTime) return settle();
    const move = {
      sourceTrackId: source.id,
      targetTrackId: dest.id,
      elementId: pend.element.id,
      newStartTime: start,
    };
    if (dest.id !== source.id) {
      settle();
      core.timeline.moveElement(move);
      return;
    }
    // Within its track the block is drawn where it lands now and the core takes the move after
    // this frame is painted: the release paints only the block, and the move's own changes
    // elsewhere (the caption list) paint on their own in the next frame, instead of one repaint
    // of everything between them. Any key or press before then commits first.
    showLive({
      trackId: source.id,
      elementId: pend.element.id,
      startTime: mainTrackStart(dest, start, pend.element.id),
      duration: pend.element.duration,
      offsetY: 0,
      settled: true,
    });
    commitLater.current.schedule(() => {
      core.timeline.moveElement(move);
      showLive(null);
    });
  }, []);

  useEffect(
    () => () => {
      detach.current?.();
      commitLater.current.flush();
    },
    [],
  );

  const onElementMouseDown = useCallback(
    (event: React.MouseEvent, track: TimelineTrack, element: TimelineElement) => {
      event.stopPropagation();
      const { core, zoomLevel, rowsRef, tracksScrollRef } = ixRef.current;
      const ref = { trackId: track.id, elementId: element.id };
      const outcome = elementPressOutcome({
        button: event.button,
        selected: core.selection.isSelected(ref),
        modifier: hasModifier(event),
      });
      if (outcome === "select-alone") core.selection.select(ref);
      if (event.button !== 0) return;
      if (outcome === "toggle") core.selection.toggle(ref);
      const locked = isLocked(track, element);
      const rows = new RowsAnchor(rowsRef.current, tracksScrollRef.current);
      const p = rows.point(event.clientX, event.clientY);
      pending.current = {
        element,
        track,
        downX: p.x,
        downY: p.y,
        clientX: event.clientX,
        clientY: event.clientY,
        modifier: outcome === "toggle",
        locked,
        clickOffset: (p.x - timeToX(element.startTime, zoomLevel)) / pixelsPerSecond(zoomLevel),
        snapPoints: null,
        limits: null,
        lastClientX: event.clientX,
        lastClientY: event.clientY,
        rows,
      };
      const moves = new FrameMoves((x, y) => {
        if (!pending.current?.locked) move(x, y);
      });
      const onMove = (e: MouseEvent) => moves.push(e.clientX, e.clientY);
      const onUp = (e: MouseEvent) => {
        moves.flush();
        finish(e.clientX, e.clientY);
      };
      document.addEventListener("mousemove", onMove);
      document.addEventListener("mouseup", onUp);
      detach.current = () => {
        moves.cancel();
        document.removeEventListener("mousemove", onMove);
        document.removeEventListener("mouseup", onUp);
        rows.release();
      };
    },
    [move, finish],
  );

  return { dragState, dropTarget, onElementMouseDown };
}

function elementBox(pend: Pending, zoomLevel: number): { left: number; width: number } | null {
  const width = timeToX(pend.element.duration, zoomLevel);
  return width > 0 ? { left: timeToX(pend.element.startTime, zoomLevel), width } : null;
}
