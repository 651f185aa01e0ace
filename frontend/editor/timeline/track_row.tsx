// One track's row: only the elements inside the visible window, a dashed
// placeholder when empty, and the track's context menu. Presses on empty
// space reach the rows' container (marquee and click-to-seek).
import { memo, useRef } from "react";
import type { MediaAsset, TimelineElement, TimelineTrack } from "../../editor_core/model";
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "./context_menu";
import { ElementBlock, type BlockCallbacks, type BlockView } from "./element_block";
import { mediaOf } from "./element_sound";
import { trackHeight } from "./geometry";
import { useLiftedElementId } from "./gesture_view";
import { trackMenuItems } from "./track_toggles";
import { reindexElements, visibleElements, type ElementIndex, type TimeWindow } from "./visible_window";

export interface RowCallbacks extends BlockCallbacks {
  onTrackMenu(track: TimelineTrack, item: string): void;
}

function useElementIndex(elements: TimelineElement[]): ElementIndex<TimelineElement> {
  const cache = useRef<{ source: readonly TimelineElement[]; index: ElementIndex<TimelineElement> } | null>(null);
  cache.current = reindexElements(cache.current, elements);
  return cache.current.index;
}

function TrackRowInner({
  track,
  top,
  zoomLevel,
  window,
  assets,
  callbacks,
  view,
}: {
  track: TimelineTrack;
  top: number;
  zoomLevel: number;
  window: TimeWindow | null;
  assets: readonly MediaAsset[];
  callbacks: RowCallbacks;
  view: BlockView;
}) {
  const index = useElementIndex(track.elements);
  // A moved element stays drawn when its own place is out of view.
  const liftedId = useLiftedElementId(view.gesture, track.id);
  // Nothing until the view is measured: 5,000 blocks would be the first paint.
  const shown = window ? visibleElements(index, window) : [];
  const lifted = liftedId ? track.elements.find((e) => e.id === liftedId) : undefined;
  if (lifted && !shown.includes(lifted)) shown.push(lifted);
  const height = trackHeight(track.type);
  return (
    <ContextMenu>
      <ContextMenuTrigger asChild>
        <div
          role="group"
          aria-label={track.name}
          data-track-id={track.id}
          data-track-type={track.type}
          className="absolute right-0 left-0"
          style={{ top, height }}
        >
          {track.elements.length === 0 ? (
            <div className="border-border pointer-events-none absolute inset-0 rounded-sm border border-dashed" />
          ) : null}
          {shown.map((element) => (
            <ElementBlock
              key={element.id}
              track={track}
              element={element}
              asset={mediaOf(element, assets)}
              zoomLevel={zoomLevel}
              callbacks={callbacks}
              view={view}
            />
          ))}
        </div>
      </ContextMenuTrigger>
      <ContextMenuContent>
        {trackMenuItems(track).map((item) => (
          <ContextMenuItem
            key={item}
            destructive={item === "Delete track"}
            onSelect={() => callbacks.onTrackMenu(track, item)}
          >
            {item}
          </ContextMenuItem>
        ))}
      </ContextMenuContent>
    </ContextMenu>
  );
}

export const TrackRow = memo(TrackRowInner);
