// The zoom rules: the smallest zoom that fits the project, the margin after
// its end, the slider's log scale, the buttons and the wheel, and keeping the
// playhead in place across a zoom change.
import { TIMELINE_CONSTANTS as C, timeToX } from "./geometry";

const UNKNOWN_WIDTH = 1000;
const width = (w: number | null | undefined): number => (w && w > 0 ? w : UNKNOWN_WIDTH);
const clamp = (v: number, lo: number, hi: number): number => Math.min(Math.max(v, lo), hi);

/** At the minimum zoom the whole project fills a quarter of the view. */
export function minZoomForDuration({
  duration,
  containerWidth,
}: {
  duration: number;
  containerWidth?: number | null;
}): number {
  const d = Math.max(duration, 1);
  return clamp((width(containerWidth) * 0.25) / (d * C.PIXELS_PER_SECOND), C.ZOOM_MIN, C.ZOOM_MAX);
}

/** Three quarters of the view at the minimum zoom, down to 15 % once a fifth of the range is covered. */
export function trailingMargin({
  containerWidth,
  zoomLevel,
  minZoom,
}: {
  containerWidth?: number | null;
  zoomLevel: number;
  minZoom: number;
}): number {
  const range = C.ZOOM_MAX - minZoom;
  const p = range > 0 ? (zoomLevel - minZoom) / range : 1;
  const r = clamp(p / 0.2, 0, 1);
  return width(containerWidth) * (0.75 - 0.6 * r);
}

export function contentWidth(args: {
  duration: number;
  containerWidth?: number | null;
  zoomLevel: number;
  minZoom: number;
}): number {
  return Math.max(timeToX(args.duration, args.zoomLevel) + trailingMargin(args), width(args.containerWidth));
}

export function zoomFromSliderPosition({
  sliderPosition,
  minZoom,
  maxZoom = C.ZOOM_MAX,
}: {
  sliderPosition: number;
  minZoom: number;
  maxZoom?: number;
}): number {
  return minZoom * Math.pow(maxZoom / minZoom, sliderPosition);
}

export function sliderPositionFromZoom({
  zoomLevel,
  minZoom,
  maxZoom = C.ZOOM_MAX,
}: {
  zoomLevel: number;
  minZoom: number;
  maxZoom?: number;
}): number {
  if (maxZoom <= minZoom) return 0;
  const z = clamp(zoomLevel, minZoom, maxZoom);
  return Math.log(z / minZoom) / Math.log(maxZoom / minZoom);
}

export const clampZoom = (zoom: number, minZoom: number): number => clamp(zoom, minZoom, C.ZOOM_MAX);
export const zoomInStep = (zoom: number): number => Math.min(C.ZOOM_MAX, zoom * C.ZOOM_BUTTON_FACTOR);
export const zoomOutStep = (zoom: number, minZoom: number): number => Math.max(minZoom, zoom / C.ZOOM_BUTTON_FACTOR);
export const resetZoomLevel = (minZoom: number): number => Math.max(minZoom, 1);
export const isResetZoom = (zoom: number, minZoom: number): boolean =>
  Math.abs(zoom - resetZoomLevel(minZoom)) < 0.0001;

export interface WheelInput {
  deltaX: number;
  deltaY: number;
  deltaMode: number;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export type WheelOutcome = { kind: "zoom"; zoom: number } | { kind: "scroll"; dx: number; dy: number };

/**
 * What a wheel over the tracks or the ruler does. The tracks do not scroll
 * natively (their scrollbars are the page's), so a sideways wheel, or one with
 * Shift, scrolls as the browser would: Shift turns the wheel sideways.
 */
export function wheelOutcome(
  e: WheelInput,
  zoom: number,
  minZoom: number,
  view: { width: number; height: number },
): WheelOutcome {
  const unit = (page: number) => (e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? page : 1);
  const sideways = Math.abs(e.deltaX) > Math.abs(e.deltaY);
  if (e.shiftKey) return { kind: "scroll", dx: (sideways ? e.deltaX : e.deltaY) * unit(view.width), dy: 0 };
  if (sideways) return { kind: "scroll", dx: e.deltaX * unit(view.width), dy: e.deltaY * unit(view.height) };
  if (e.ctrlKey || e.metaKey) return { kind: "zoom", zoom: clampZoom(zoom * (e.deltaY > 0 ? 1 / 1.1 : 1.1), minZoom) };
  return { kind: "scroll", dx: e.deltaY * unit(view.width), dy: 0 };
}

/** The scroll that keeps the playhead's screen x after a zoom change, or null to leave it. */
export function anchoredScroll({
  playheadTime,
  oldZoom,
  newZoom,
  minZoom,
  recordedScroll,
  scrollWidth,
  viewWidth,
}: {
  playheadTime: number;
  oldZoom: number;
  newZoom: number;
  minZoom: number;
  recordedScroll: number;
  scrollWidth: number;
  viewWidth: number;
}): number | null {
  if (sliderPositionFromZoom({ zoomLevel: newZoom, minZoom }) < C.ZOOM_ANCHOR_PLAYHEAD_THRESHOLD) return null;
  const offset = timeToX(playheadTime, oldZoom) - recordedScroll;
  return clamp(timeToX(playheadTime, newZoom) - offset, 0, Math.max(0, scrollWidth - viewWidth));
}
