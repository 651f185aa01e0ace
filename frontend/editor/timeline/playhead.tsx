// The playhead marker. While playing it moves by style on each clock tick
// (no React render) and keeps itself in view; Left and Right step a frame.
import { useLayoutEffect, useRef, type RefObject } from "react";
import type { PlaybackManager } from "../../editor_core/playback/playback_manager";
import { ownsKeys } from "../actions";
import { oneFrame, timeToX } from "./geometry";

export function Playhead({
  playback,
  zoomLevel,
  fps,
  duration,
  height,
  scrubTime,
  scrollRefs,
  onMouseDown,
  seek,
}: {
  playback: PlaybackManager;
  zoomLevel: number;
  fps: number;
  duration: number;
  height: number;
  /** The time under the mouse while the playhead is dragged. */
  scrubTime: number | null;
  /** The tracks' scroll first, then any view that follows it. */
  scrollRefs: RefObject<HTMLElement | null>[];
  onMouseDown(event: React.MouseEvent): void;
  seek(time: number): void;
}) {
  const ref = useRef<HTMLDivElement | null>(null);
  const args = useRef({ zoomLevel, scrubTime, duration, scrollRefs });
  args.current = { zoomLevel, scrubTime, duration, scrollRefs };

  useLayoutEffect(() => {
    let shownX: number | null = null;
    const place = () => {
      const el = ref.current;
      if (!el) return;
      const { zoomLevel: zoom, scrubTime: scrub, scrollRefs: refs } = args.current;
      const time = scrub ?? playback.currentTime;
      const x = timeToX(time, zoom);
      // Whole device pixels: a move by a fraction of one repaints the column
      // for nothing, and with the video it widens what each frame repaints.
      const ratio = window.devicePixelRatio || 1;
      const snapped = Math.round(x * ratio) / ratio;
      if (snapped !== shownX) {
        shownX = snapped;
        el.style.transform = `translateX(${snapped}px)`;
      }
      const value = String(Math.round(time * 1000) / 1000);
      if (el.getAttribute("aria-valuenow") !== value) el.setAttribute("aria-valuenow", value);
      // The reads below lay the moved marker out here, in the tick (a frame
      // with no new video frame), so its repaint is taken in this frame. With
      // them cached instead, the move waited for the next rendering update,
      // joined a video frame's repaint and dropped many more frames.
      const view = refs[0]?.current;
      if (!view || playback.mode !== "playing" || playback.isScrubbing) return;
      if (x < view.scrollLeft || x > view.scrollLeft + view.clientWidth) {
        const max = Math.max(0, view.scrollWidth - view.clientWidth);
        const next = Math.min(Math.max(0, x - view.clientWidth / 2), max);
        for (const r of refs) if (r.current) r.current.scrollLeft = next;
      }
    };
    place();
    return playback.subscribe(place);
  }, [playback, zoomLevel, scrubTime]);

  const step = (direction: number) => {
    const t = playback.currentTime + direction * oneFrame(fps);
    seek(Math.min(Math.max(0, t), duration));
  };

  return (
    <div
      ref={ref}
      role="slider"
      tabIndex={0}
      aria-label="Timeline playhead"
      aria-valuemin={0}
      aria-valuemax={duration}
      aria-orientation="horizontal"
      {...ownsKeys("left", "right")}
      data-playhead
      className="bg-primary absolute top-0 left-0 z-30 w-0.5 cursor-ew-resize outline-none focus-visible:ring-2"
      style={{ height, willChange: "transform" }}
      onMouseDown={onMouseDown}
      onKeyDown={(e) => {
        if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
        e.preventDefault();
        e.stopPropagation();
        step(e.key === "ArrowLeft" ? -1 : 1);
      }}
    >
      <div className="bg-primary absolute -top-0.5 -left-1 size-2.5 rotate-45" />
    </div>
  );
}
