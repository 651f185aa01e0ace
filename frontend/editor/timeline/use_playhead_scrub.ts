// Dragging the playhead, or pressing on the ruler or the bookmark row: the
// clock scrubs, seeking at once and then once per animation frame. When an
// edge scroll moves the content under a still mouse, `follow` seeks again.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { frameClamp, xToTime } from "./geometry";
import type { TimelineViewPort } from "./view_port";

export function usePlayheadScrub({
  port,
  contentRef,
  zoomLevel,
  fps,
  duration,
  drawnDuration,
  onScrubMove,
  onScrubEnd,
}: {
  port: TimelineViewPort;
  /** The scrolled content the ruler lies in (its left edge is time 0). */
  contentRef: RefObject<HTMLElement | null>;
  zoomLevel: number;
  fps: number;
  duration: number;
  drawnDuration: number;
  /** Each mouse move; calling `follow` after scrolling seeks to the time now under the mouse. */
  onScrubMove?(clientX: number, follow: () => void): void;
  onScrubEnd?(): void;
}): { scrubTime: number | null; onScrubMouseDown(event: React.MouseEvent): void } {
  const [scrubTime, setScrubTime] = useState<number | null>(null);
  const args = useRef({ port, contentRef, zoomLevel, fps, duration, drawnDuration, onScrubMove, onScrubEnd });
  args.current = { port, contentRef, zoomLevel, fps, duration, drawnDuration, onScrubMove, onScrubEnd };
  const detach = useRef<(() => void) | null>(null);
  useEffect(() => () => detach.current?.(), []);

  const timeAt = (clientX: number) => {
    const a = args.current;
    const left = a.contentRef.current?.getBoundingClientRect().left ?? 0;
    const x = Math.min(Math.max(0, clientX - left), a.drawnDuration * 50 * a.zoomLevel);
    return frameClamp(xToTime(x, a.zoomLevel), a.fps, a.duration);
  };

  const onScrubMouseDown = useCallback((event: React.MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const { port: p } = args.current;
    p.setScrubbing(true);
    let last = timeAt(event.clientX);
    setScrubTime(last);
    p.seek(last);
    let frame: number | null = null;
    let pendingX: number | null = null;
    let lastX = event.clientX;
    const flush = () => {
      frame = null;
      if (pendingX === null) return;
      last = timeAt(pendingX);
      pendingX = null;
      setScrubTime(last);
      args.current.port.seek(last);
    };
    const follow = () => {
      pendingX = lastX;
      flush();
    };
    const onMove = (e: MouseEvent) => {
      pendingX = lastX = e.clientX;
      args.current.onScrubMove?.(e.clientX, follow);
      frame ??= requestAnimationFrame(flush);
    };
    const onUp = (e: MouseEvent) => {
      detach.current?.();
      detach.current = null;
      if (frame !== null) cancelAnimationFrame(frame);
      last = timeAt(e.clientX);
      const a = args.current;
      a.port.seek(last);
      a.port.setScrubbing(false);
      setScrubTime(null);
      a.onScrubEnd?.();
    };
    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", onUp);
    detach.current = () => {
      document.removeEventListener("mousemove", onMove);
      document.removeEventListener("mouseup", onUp);
    };
  }, []);

  return { scrubTime, onScrubMouseDown };
}
