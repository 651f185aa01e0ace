// An element's waveform, drawn only for the part of its block near the view.
import { useContext, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useScrollView } from "./use_scroll_view";
import type { MediaAsset, TimelineElement } from "../../editor_core/model";
import { WINDOW_OVERSCAN_PX } from "./visible_window";
import { TimelineScrollContext } from "./timeline_scroll_context";
import { useWaveformWindow, type WaveformSources, type WaveformWindowStatus } from "./use_waveform_window";

const STEP = 0.05;

export interface VisiblePart {
  offset: number;
  width: number;
  startTime: number;
  endTime: number;
}

/** The block's part near the view, as pixels and as source times on 0.05 s steps. */
export function visiblePart(
  block: { left: number; width: number },
  view: { scrollLeft: number; viewWidth: number },
  element: Pick<TimelineElement, "trimStart" | "duration">,
): VisiblePart | null {
  const from = Math.max(block.left, view.scrollLeft - WINDOW_OVERSCAN_PX);
  const to = Math.min(block.left + block.width, view.scrollLeft + view.viewWidth + WINDOW_OVERSCAN_PX);
  if (to - from < 1 || block.width <= 0) return null;
  const offset = Math.floor(from - block.left);
  const width = Math.ceil(to - block.left) - offset;
  const toTime = (x: number) => element.trimStart + (x * element.duration) / block.width;
  const lo = element.trimStart;
  const hi = element.trimStart + element.duration;
  let startTime = Math.max(lo, Math.floor(toTime(offset) / STEP) * STEP);
  let endTime = Math.min(hi, Math.ceil(toTime(offset + width) / STEP) * STEP);
  if (endTime - startTime < STEP) {
    startTime = Math.max(lo, Math.min(startTime, hi - STEP));
    endTime = Math.min(hi, startTime + STEP);
  }
  return { offset, width, startTime: round(startTime), endTime: round(endTime) };
}

const round = (t: number) => Math.round(t * 1000) / 1000;

const samePart = (a: VisiblePart | null, b: VisiblePart | null): boolean =>
  a === b ||
  (!!a &&
    !!b &&
    a.offset === b.offset &&
    a.width === b.width &&
    a.startTime === b.startTime &&
    a.endTime === b.endTime);

const NO_SCROLL = { current: null };

function waveformColour(): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue("--waveform").trim();
  return value || "#d1d5db";
}

export function drawWaveform(
  ctx: CanvasRenderingContext2D,
  width: number,
  height: number,
  status: WaveformWindowStatus,
  peaks: number[] | null,
  colour: string,
): void {
  ctx.clearRect(0, 0, width, height);
  if (status === "failed") return;
  ctx.fillStyle = colour;
  if (peaks && peaks.length > 0) {
    const n = peaks.length;
    const w = width / n;
    const barWidth = Math.max(1, w - 0.5);
    ctx.globalAlpha = 1;
    for (let i = 0; i < n; i++) {
      const h = Math.max(1, (peaks[i] / 255) * (height - 1));
      ctx.fillRect(i * w, height - h, barWidth, h);
    }
    return;
  }
  ctx.globalAlpha = 0.5;
  const bars = Math.max(1, Math.floor(width / 4));
  for (let i = 0; i < bars; i++) {
    const h = 1 + Math.floor(Math.random() * 4);
    ctx.fillRect(i * 4, height - h, 1, h);
  }
  ctx.globalAlpha = 1;
}

export function WaveformCanvas({
  projectId,
  element,
  asset,
  left,
  width,
  height,
  sources,
}: {
  projectId: string;
  element: TimelineElement;
  asset: MediaAsset;
  left: number;
  width: number;
  height: number;
  sources: WaveformSources;
}) {
  const scrollRef = useContext(TimelineScrollContext);
  const view = useScrollView(scrollRef ?? NO_SCROLL);
  const next = view.viewWidth > 0 ? visiblePart({ left, width }, view, element) : null;
  // Kept while the window is the same, so a scroll inside it reads nothing again.
  const kept = useRef<VisiblePart | null>(null);
  if (!samePart(kept.current, next)) kept.current = next;
  const part = kept.current;
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [colour, setColour] = useState(waveformColour);

  // The theme's colour, read again when the page's class or style changes.
  useEffect(() => {
    const observer = new MutationObserver(() => setColour(waveformColour()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "style"] });
    return () => observer.disconnect();
  }, []);

  const { status, peaks } = useWaveformWindow({
    projectId,
    mediaId: asset.id,
    startTime: part?.startTime ?? 0,
    endTime: part?.endTime ?? 0,
    waveformStatus: asset.waveformStatus,
    mediaAsset: asset,
    sources,
  });

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || !part) return;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(part.width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    drawWaveform(ctx, part.width, height, status, peaks, colour);
  }, [part, height, status, peaks, colour]);

  if (!part) return null;
  return (
    <canvas
      ref={canvasRef}
      data-waveform={status}
      data-waveform-bars={peaks?.length ?? 0}
      className="pointer-events-none absolute top-0"
      style={{ left: part.offset, width: part.width, height }}
    />
  );
}
