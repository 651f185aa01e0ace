// The timeline's top bar: the bookmark button and a left slot, then snapping
// and the zoom controls. The dub mix timeline shows it without snapping.
import { Bookmark, Magnet, Minus, Plus, RotateCcw } from "lucide-react";
import { Slider } from "radix-ui";
import { memo, type ReactNode } from "react";
import {
  isResetZoom,
  resetZoomLevel,
  sliderPositionFromZoom,
  zoomFromSliderPosition,
  zoomInStep,
  zoomOutStep,
} from "./zoom";

const BUTTON = "hover:bg-accent rounded p-1 disabled:opacity-40 aria-pressed:bg-accent aria-pressed:text-primary";

function ZoomBarInner({
  zoomLevel,
  minZoom,
  setZoomLevel,
  leftSlot,
  showSnapping = true,
  snappingEnabled = false,
  onToggleSnapping,
  bookmarked,
  onToggleBookmark,
}: {
  zoomLevel: number;
  minZoom: number;
  setZoomLevel(zoom: number): void;
  leftSlot?: ReactNode;
  showSnapping?: boolean;
  snappingEnabled?: boolean;
  onToggleSnapping?(): void;
  /** Whether the playhead's frame is bookmarked; no bookmark button without it. */
  bookmarked?: boolean;
  onToggleBookmark?(): void;
}) {
  const position = sliderPositionFromZoom({ zoomLevel, minZoom });
  return (
    <div className="flex h-10 shrink-0 items-center gap-2 border-b px-2" data-zoom-bar>
      {onToggleBookmark ? (
        <button
          type="button"
          className={BUTTON}
          aria-pressed={!!bookmarked}
          aria-label={bookmarked ? "Remove bookmark" : "Add bookmark"}
          title={bookmarked ? "Remove bookmark" : "Add bookmark"}
          onClick={onToggleBookmark}
        >
          <Bookmark className="size-4" fill={bookmarked ? "currentColor" : "none"} />
        </button>
      ) : null}
      {leftSlot}
      <div className="ml-auto flex items-center gap-2">
        {showSnapping ? (
          <>
            <button
              type="button"
              className={BUTTON}
              aria-pressed={snappingEnabled}
              aria-label="Auto snapping"
              title="Auto snapping"
              onClick={onToggleSnapping}
            >
              <Magnet className="size-4" />
            </button>
            <div className="bg-border h-5 w-px" role="separator" />
          </>
        ) : null}
        <button
          type="button"
          className={BUTTON}
          aria-label="Zoom out"
          title="Zoom out"
          disabled={zoomLevel <= minZoom}
          onClick={() => setZoomLevel(zoomOutStep(zoomLevel, minZoom))}
        >
          <Minus className="size-4" />
        </button>
        <Slider.Root
          className="relative flex h-4 w-28 touch-none items-center select-none"
          min={0}
          max={1}
          step={0.005}
          value={[position]}
          aria-label="Zoom"
          onValueChange={([p]) => setZoomLevel(zoomFromSliderPosition({ sliderPosition: p, minZoom }))}
        >
          <Slider.Track className="bg-muted relative h-1 grow rounded-full">
            <Slider.Range className="bg-primary absolute h-full rounded-full" />
          </Slider.Track>
          <Slider.Thumb aria-label="Zoom" className="bg-background border-primary block size-3 rounded-full border" />
        </Slider.Root>
        <button
          type="button"
          className={BUTTON}
          aria-label="Zoom in"
          title="Zoom in"
          onClick={() => setZoomLevel(zoomInStep(zoomLevel))}
        >
          <Plus className="size-4" />
        </button>
        <button
          type="button"
          className={BUTTON}
          aria-label="Reset zoom"
          title="Reset zoom"
          disabled={isResetZoom(zoomLevel, minZoom)}
          onClick={() => setZoomLevel(resetZoomLevel(minZoom))}
        >
          <RotateCcw className="size-4" />
        </button>
      </div>
    </div>
  );
}

/** Redrawn only when its props change, not on each scroll of the timeline. */
export const ZoomBar = memo(ZoomBarInner);
