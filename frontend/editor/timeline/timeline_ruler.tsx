// The ruler: ticks near the view with their time labels; a press scrubs.
import { memo } from "react";
import { RULER_HEIGHT, timeToX } from "./geometry";
import { rulerTicks } from "./ruler";

function TimelineRulerInner({
  zoomLevel,
  fps,
  drawnDuration,
  scrollLeft,
  viewWidth,
  overscan,
  onMouseDown,
}: {
  zoomLevel: number;
  fps: number;
  drawnDuration: number;
  scrollLeft: number;
  viewWidth: number;
  overscan?: number;
  onMouseDown(event: React.MouseEvent): void;
}) {
  const ticks = rulerTicks({ zoomLevel, fps, drawnDuration, scrollLeft, viewWidth, overscan });
  return (
    <div
      role="slider"
      aria-label="Timeline ruler"
      aria-valuemin={0}
      aria-valuemax={drawnDuration}
      aria-orientation="horizontal"
      tabIndex={-1}
      data-timeline-ruler
      className="relative cursor-pointer select-none"
      style={{ height: RULER_HEIGHT }}
      onMouseDown={onMouseDown}
    >
      {ticks.map((tick) => {
        const x = timeToX(tick.time, zoomLevel);
        return tick.label !== null ? (
          <span key={tick.time} className="absolute bottom-0" style={{ left: x }}>
            <span className="bg-muted-foreground absolute bottom-0 left-0 h-2 w-px" />
            <span className="text-muted-foreground absolute bottom-0 left-1 text-[10px] leading-none whitespace-nowrap">
              {tick.label}
            </span>
          </span>
        ) : (
          <span key={tick.time} className="bg-muted-foreground/60 absolute bottom-0 h-1.5 w-px" style={{ left: x }} />
        );
      })}
    </div>
  );
}

export const TimelineRuler = memo(TimelineRulerInner);
