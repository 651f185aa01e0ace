// The preview's sizes: the canvas fitted into its area, the video inside it.
export interface Size {
  width: number;
  height: number;
}

/** `inner` scaled to fit `outer` with its aspect kept. */
export function fitInto(inner: Size, outer: Size): Size {
  if (inner.width <= 0 || inner.height <= 0 || outer.width <= 0 || outer.height <= 0) return { width: 0, height: 0 };
  const scale = Math.min(outer.width / inner.width, outer.height / inner.height);
  return { width: inner.width * scale, height: inner.height * scale };
}

const AREA_MARGIN = 4;

/**
 * The canvas as shown: fitted into the measured area less 4 px each way, or its
 * own size before measuring. Whole pixels, so each frame is drawn unscaled.
 */
export function displayedCanvasSize(canvas: Size, area: Size | null): Size {
  if (!area || area.width <= 0 || area.height <= 0) return canvas;
  const fitted = fitInto(canvas, {
    width: Math.max(0, area.width - AREA_MARGIN),
    height: Math.max(0, area.height - AREA_MARGIN),
  });
  return { width: Math.floor(fitted.width), height: Math.floor(fitted.height) };
}

/** Where the overlay lays subtitles out: the video fitted into the displayed canvas, else the whole of it. */
export function videoAreaSize(displayed: Size, video: Size | null): Size {
  if (!video || !(video.width > 0) || !(video.height > 0)) return displayed;
  return fitInto(video, displayed);
}
