// The snap line of a drag or resize: a 2-pixel vertical line at the snapped
// time, over the track area.
import { memo, useRef } from "react";
import { LABEL_COLUMN_WIDTH, timeToX } from "./geometry";
import { useGestureSnapPoint, type GestureStore } from "./gesture_view";

function SnapIndicatorInner({
  gesture,
  snappingEnabled,
  zoomLevel,
  scrollLeft,
  height,
}: {
  gesture: GestureStore;
  snappingEnabled: boolean;
  zoomLevel: number;
  scrollLeft: number;
  height: number;
}) {
  const snapPoint = useGestureSnapPoint(gesture);
  const shown = snappingEnabled && snapPoint !== null;
  // Always mounted on a layer of its own and moved by transform: mounting it over the scrolled
  // content on each snap made the engine rework the content's layers on every mouse move. Hidden,
  // it stays where it stood (a scroll does not move it): a jump away would repaint both places.
  const x = useRef(0);
  if (shown) x.current = LABEL_COLUMN_WIDTH + timeToX(snapPoint.time, zoomLevel) - scrollLeft;
  return (
    <div
      data-snap-indicator={shown ? "" : undefined}
      aria-hidden
      className="bg-primary pointer-events-none absolute top-0 left-0 z-40 w-0.5"
      style={{
        opacity: shown ? 1 : 0,
        transform: `translateX(${x.current}px)`,
        height,
        willChange: "transform",
      }}
    />
  );
}

export const SnapIndicator = memo(SnapIndicatorInner);
