export interface Size {
  width: number;
  height: number;
}

export const STILL_CAP: Size = { width: 1920, height: 1080 };
export const PLAYBACK_CAP: Size = { width: 1280, height: 720 };
const MIN_SIDE = 2;

export function renderSizeWithin(
  width: number,
  height: number,
  maxWidth = STILL_CAP.width,
  maxHeight = STILL_CAP.height,
): Size {
  if (width <= 0 || height <= 0) return { width, height };
  const r = Math.min(1, maxWidth / width, maxHeight / height);
  return { width: Math.max(MIN_SIDE, Math.round(width * r)), height: Math.max(MIN_SIDE, Math.round(height * r)) };
}

export function playbackRenderSize(width: number, height: number): Size {
  return renderSizeWithin(width, height, PLAYBACK_CAP.width, PLAYBACK_CAP.height);
}

export function canvasBitmapSize(display: Size, devicePixelRatio: number, caps: Size): Size {
  if (display.width <= 0 || display.height <= 0) return { width: MIN_SIDE, height: MIN_SIDE };
  return renderSizeWithin(
    Math.max(MIN_SIDE, display.width * devicePixelRatio),
    Math.max(MIN_SIDE, display.height * devicePixelRatio),
    caps.width,
    caps.height,
  );
}

/**
 * The first still's size: the canvas as large as it can be shown within `area`
 * (CSS px, an upper bound of the preview's area) at the pixel ratio, rounded
 * up, so the still is never enlarged on screen; the project's still size when
 * the area is not known.
 */
export function stillSizeWithin(canvas: Size, area: Size | null, devicePixelRatio: number): Size {
  if (!area || area.width <= 0 || area.height <= 0 || canvas.width <= 0 || canvas.height <= 0)
    return renderSizeWithin(canvas.width, canvas.height);
  const r = Math.min(
    1,
    (area.width * devicePixelRatio) / canvas.width,
    (area.height * devicePixelRatio) / canvas.height,
  );
  return renderSizeWithin(Math.ceil(canvas.width * r), Math.ceil(canvas.height * r));
}

/** Halves a size for scrubbing, at least 2 px a side. */
export function halfSize(size: Size): Size {
  return {
    width: Math.max(MIN_SIDE, Math.round(size.width / 2)),
    height: Math.max(MIN_SIDE, Math.round(size.height / 2)),
  };
}

export interface PrimaryVideo {
  sourcePath?: string;
  startTime: number;
  duration: number;
  trimStart: number;
}

/** The player's media time for a timeline time, or null outside the clip. */
export function mpvTimeForTimeline(video: PrimaryVideo | null, timelineTime: number): number | null {
  if (!video?.sourcePath) return null;
  const s = timelineTime - video.startTime;
  return s >= 0 && s <= video.duration ? s + video.trimStart : null;
}
