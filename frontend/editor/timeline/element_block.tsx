// One element on its track: a block at its time and length, with its text,
// waveform or thumbnail, its resize handles when selected, and a mute menu
// for elements that carry sound.
import { Volume2, VolumeX } from "lucide-react";
import { memo, type CSSProperties } from "react";
import type { SelectionManager } from "../../editor_core/selection_manager";
import type { MediaAsset, TimelineElement, TimelineTrack } from "../../editor_core/model";
import { isResolved } from "../../editor_core/model";
import { isLocked } from "../../editor_core/timeline/track_rules";
import { stripClauseEnding, type CueTextOptions } from "../presentation";
import { useIsSelected } from "../state";
import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "./context_menu";
import { carriesAudio } from "./element_sound";
import { useLiveBlock, type GestureStore } from "./gesture_view";
import { timeToX, trackHeight } from "./geometry";
import type { ResizeSide } from "./resize";
import type { WaveformSources } from "./use_waveform_window";
import { WaveformCanvas } from "./waveform_canvas";

export interface BlockCallbacks {
  onMouseDown(event: React.MouseEvent, track: TimelineTrack, element: TimelineElement): void;
  onResizeMouseDown(event: React.MouseEvent, track: TimelineTrack, element: TimelineElement, side: ResizeSide): void;
  onToggleMuted(): void;
}

export interface BlockView {
  projectId: string;
  selection: SelectionManager;
  textOptions: CueTextOptions;
  sources: WaveformSources;
  muteShortcut: string | undefined;
  /** Where a drag or resize draws its element meanwhile. */
  gesture: GestureStore;
}

function BlockContent({
  element,
  asset,
  left,
  width,
  height,
  view,
}: {
  element: TimelineElement;
  asset: MediaAsset | undefined;
  left: number;
  width: number;
  height: number;
  view: BlockView;
}) {
  if (element.type === "text") {
    const text = stripClauseEnding(String(element.content ?? ""), view.textOptions);
    // Clipped, not ellipsised: the labels under the moving playhead are
    // repainted with the video, and an ellipsis costs each one a second run.
    return <span className="overflow-hidden px-1.5 text-xs leading-[25px] whitespace-nowrap">{text}</span>;
  }
  const name = <span className="truncate px-1.5 text-xs">{element.name}</span>;
  if (!asset) return name;
  if (!isResolved(asset))
    return (
      <span className="flex items-center gap-1 truncate px-1.5 text-xs">
        {element.name}
        <span className="bg-destructive rounded px-1 text-[10px] text-white">Missing</span>
      </span>
    );
  if (element.type === "image" && asset.url)
    return (
      <div
        className="absolute inset-0"
        style={{
          backgroundImage: `url("${asset.url}")`,
          backgroundRepeat: "repeat-x",
          backgroundSize: `${(height * 16) / 9}px ${height}px`,
        }}
      />
    );
  if (carriesAudio(element, asset))
    return (
      <WaveformCanvas
        projectId={view.projectId}
        element={element}
        asset={asset}
        left={left}
        width={width}
        height={height}
        sources={view.sources}
      />
    );
  return name;
}

function ElementBlockInner({
  track,
  element,
  asset,
  zoomLevel,
  callbacks,
  view,
}: {
  track: TimelineTrack;
  element: TimelineElement;
  asset: MediaAsset | undefined;
  zoomLevel: number;
  callbacks: BlockCallbacks;
  view: BlockView;
}) {
  const live = useLiveBlock(view.gesture, element.id);
  const selected = useIsSelected(view.selection, { trackId: track.id, elementId: element.id });
  const locked = isLocked(track, element);
  const start = live?.startTime ?? element.startTime;
  const duration = live?.duration ?? element.duration;
  const left = timeToX(start, zoomLevel);
  const width = Math.max(1, timeToX(duration, zoomLevel));
  const height = trackHeight(track.type);
  const sound = carriesAudio(element, asset);
  // A moved block keeps its box and is drawn shifted: no layout on each mouse move. Once released
  // it is drawn as the committed element will be, so the commit changes nothing here.
  const moving = live !== null && !live.settled;
  const placed = moving && live.duration === element.duration ? timeToX(element.startTime, zoomLevel) : left;
  const shiftX = left - placed;
  const shiftY = moving ? live.offsetY : 0;
  const style: CSSProperties = {
    left: placed,
    width,
    height,
    transform: shiftX || shiftY ? `translate(${shiftX}px, ${shiftY}px)` : undefined,
    zIndex: moving ? 10 : undefined,
    cursor: locked ? "default" : undefined,
  };
  // Square corners: painted on the CPU (no GPU compositing), a rounded clip
  // per block made the tracks under the moving playhead costly to repaint.
  const block = (
    <div
      data-element-id={element.id}
      data-track-id={track.id}
      data-selected={selected || undefined}
      aria-label={element.type === "text" ? `Cue ${String(element.content ?? "")}` : element.name}
      className={`absolute top-0 flex items-center overflow-hidden ${
        track.type === "video" ? "" : "bg-track-background"
      } ${selected ? "ring-primary ring-2 ring-inset" : "border-border border"}`}
      style={style}
      onMouseDown={(e) => callbacks.onMouseDown(e, track, element)}
      onClick={(e) => e.stopPropagation()}
    >
      <BlockContent element={element} asset={asset} left={left} width={width} height={height} view={view} />
      {sound && element.muted ? (
        <div className="absolute inset-0 flex items-center justify-center bg-black/50" aria-label="Muted">
          <VolumeX className="size-4 text-white" />
        </div>
      ) : null}
      {selected && !locked ? (
        <>
          <span
            data-resize="left"
            aria-hidden
            className="bg-primary/70 absolute top-0 left-0 h-full w-[0.6rem] cursor-ew-resize"
            onMouseDown={(e) => callbacks.onResizeMouseDown(e, track, element, "left")}
          />
          <span
            data-resize="right"
            aria-hidden
            className="bg-primary/70 absolute top-0 right-0 h-full w-[0.6rem] cursor-ew-resize"
            onMouseDown={(e) => callbacks.onResizeMouseDown(e, track, element, "right")}
          />
        </>
      ) : null}
    </div>
  );
  if (!sound) return block;
  return (
    <ContextMenu>
      <ContextMenuTrigger asChild>{block}</ContextMenuTrigger>
      <ContextMenuContent>
        <ContextMenuItem
          icon={element.muted ? <Volume2 className="size-4" /> : <VolumeX className="size-4" />}
          shortcut={view.muteShortcut}
          onSelect={() => callbacks.onToggleMuted()}
        >
          {element.muted ? "Unmute" : "Mute"}
        </ContextMenuItem>
      </ContextMenuContent>
    </ContextMenu>
  );
}

type BlockProps = Parameters<typeof ElementBlockInner>[0];

/**
 * A block draws its track's id and kind alone: a new version of the track
 * (another of its elements moved) does not redraw it. Handlers read the
 * track's elements from the core, never from the track passed here.
 */
const sameBlockTrack = (a: TimelineTrack, b: TimelineTrack) =>
  a === b || (a.id === b.id && a.type === b.type && a.isMain === b.isMain);

const sameBlock = (a: BlockProps, b: BlockProps) =>
  a.element === b.element &&
  a.asset === b.asset &&
  a.zoomLevel === b.zoomLevel &&
  a.callbacks === b.callbacks &&
  a.view === b.view &&
  sameBlockTrack(a.track, b.track);

/** Redrawn only when its element, its track's kind, zoom or callbacks change, or while it is moved. */
export const ElementBlock = memo(ElementBlockInner, sameBlock);
