// Where a scrollbar's thumb sits for a scroll position, and back: the pure
// part of the tracks' own scrollbars (track_scrollbars.tsx).

/** One axis of a scrolled box, in pixels. */
export interface ScrollAxis {
  /** The scroll position (scrollLeft or scrollTop). */
  scroll: number;
  /** The visible length (clientWidth or clientHeight). */
  client: number;
  /** The scrolled content's length (scrollWidth or scrollHeight). */
  content: number;
  /** The bar's length, along which the thumb moves. */
  track: number;
}

export interface Thumb {
  /** False when the content fits: no bar is shown. */
  visible: boolean;
  size: number;
  offset: number;
}

/** The shortest thumb, so it stays easy to grab on a long timeline. */
export const MIN_THUMB = 24;

const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);

export function thumbFor({ scroll, client, content, track }: ScrollAxis): Thumb {
  // Under a pixel of overflow is rounding, not content to scroll to.
  if (content - client < 1 || track <= 0) return { visible: false, size: 0, offset: 0 };
  const size = clamp((track * client) / content, Math.min(MIN_THUMB, track), track);
  const offset = (track - size) * clamp(scroll / (content - client), 0, 1);
  return { visible: true, size, offset };
}

/** The scroll position that puts the thumb's start at `offset`. */
export function scrollForThumb(offset: number, axis: Omit<ScrollAxis, "scroll">): number {
  const { size } = thumbFor({ ...axis, scroll: 0 });
  const room = axis.track - size;
  if (room <= 0) return 0;
  return clamp(offset / room, 0, 1) * Math.max(0, axis.content - axis.client);
}
