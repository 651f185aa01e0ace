// Trimming an element by its edge handles. The whole gesture is one undo
// entry: the trim, start and duration go to the core in a single call. While
// the mouse moves only the block and the snap line are redrawn (through the
// gesture view).
import { useCallback, useEffect, useRef, useState } from "react";
import type { TimelineElement, TimelineTrack } from "../../editor_core/model";
import { xToTime } from "./geometry";
import { FrameMoves } from "./frame_moves";
import { swallowNextClick, type TimelineInteraction } from "./interaction_context";
import { neighbourLimits } from "./neighbour_limits";
import {
  limitTextResize,
  resizeGeometry,
  sameGeometry,
  type ResizeGeometry,
  type ResizeSide,
  type ResizeState,
} from "./resize";
import { indexSnapPoints, snapToNearestPoint, type SnapIndex } from "./snapping";

export interface ResizePreview {
  elementId: string;
  geometry: ResizeGeometry;
}

export function useElementResize(ix: TimelineInteraction): {
  /** The element being resized and its geometry when the resize began; null when none is. */
  resizePreview: ResizePreview | null;
  onResizeMouseDown(event: React.MouseEvent, track: TimelineTrack, element: TimelineElement, side: ResizeSide): void;
} {
  const [preview, setPreview] = useState<ResizePreview | null>(null);
  const ixRef = useRef(ix);
  ixRef.current = ix;
  const detach = useRef<(() => void) | null>(null);
  useEffect(() => () => detach.current?.(), []);

  const onResizeMouseDown = useCallback(
    (event: React.MouseEvent, track: TimelineTrack, element: TimelineElement, side: ResizeSide) => {
      if (event.button !== 0) return;
      event.stopPropagation();
      event.preventDefault();
      const state: ResizeState = {
        elementId: element.id,
        trackId: track.id,
        side,
        startX: event.clientX,
        initialTrimStart: element.trimStart,
        initialTrimEnd: element.trimEnd,
        initialStartTime: element.startTime,
        initialDuration: element.duration,
      };
      const initial: ResizeGeometry = {
        trimStart: element.trimStart,
        trimEnd: element.trimEnd,
        startTime: element.startTime,
        duration: element.duration,
      };
      let current = initial;
      setPreview({ elementId: element.id, geometry: initial });
      // Taken once per gesture: nothing else moves while one edge is dragged.
      let snapPoints: SnapIndex | null = null;

      const moves = new FrameMoves((clientX) => {
        const { core, zoomLevel, fps, snappingEnabled, setSnapPoint, showLive } = ixRef.current;
        let delta = xToTime(clientX - state.startX, zoomLevel);
        if (snappingEnabled) {
          const edge = side === "left" ? element.startTime + delta : element.startTime + element.duration + delta;
          snapPoints ??= indexSnapPoints({
            tracks: core.timeline.getTracks(),
            playheadTime: core.playback.currentTime,
            excludeElementId: element.id,
          });
          const r = snapToNearestPoint({ targetTime: edge, snapPoints, zoomLevel });
          delta += r.snappedTime - edge;
          setSnapPoint(r.snapPoint);
        }
        current = resizeGeometry(element.type, state, delta, fps);
        showLive({
          trackId: track.id,
          elementId: element.id,
          startTime: current.startTime,
          duration: current.duration,
          offsetY: 0,
        });
      });
      const onMove = (e: MouseEvent) => moves.push(e.clientX, e.clientY);
      const onUp = () => {
        moves.flush();
        detach.current?.();
        detach.current = null;
        const { core, fps, setSnapPoint, showLive } = ixRef.current;
        setPreview(null);
        showLive(null);
        setSnapPoint(null);
        let result = current;
        if (element.type === "text") {
          const own = core.timeline.getTrackById({ trackId: track.id });
          const limits = neighbourLimits(own?.elements ?? [], state.initialStartTime, element.id);
          result = limitTextResize(side, result, limits, fps);
        }
        if (sameGeometry(result, initial)) return;
        swallowNextClick();
        core.timeline.updateElementTrim({ elementId: element.id, ...result });
      };
      document.addEventListener("mousemove", onMove);
      document.addEventListener("mouseup", onUp);
      detach.current = () => {
        moves.cancel();
        document.removeEventListener("mousemove", onMove);
        document.removeEventListener("mouseup", onUp);
      };
    },
    [],
  );
  return { resizePreview: preview, onResizeMouseDown };
}
