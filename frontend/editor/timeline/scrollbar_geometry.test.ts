import { describe, expect, it } from "vitest";
import { MIN_THUMB, scrollForThumb, thumbFor } from "./scrollbar_geometry";

describe("scrollbar thumb", () => {
  it.each([
    // content fits, or overflows by rounding only: no bar
    [
      { scroll: 0, client: 1000, content: 1000, track: 1000 },
      { visible: false, size: 0, offset: 0 },
    ],
    [
      { scroll: 0, client: 1000, content: 1000.5, track: 1000 },
      { visible: false, size: 0, offset: 0 },
    ],
    // a quarter of the content shown, scrolled halfway
    [
      { scroll: 1500, client: 1000, content: 4000, track: 1000 },
      { visible: true, size: 250, offset: 375 },
    ],
    // at the end the thumb touches the bar's end
    [
      { scroll: 3000, client: 1000, content: 4000, track: 1000 },
      { visible: true, size: 250, offset: 750 },
    ],
    // a 241,012 px timeline: the thumb keeps its least size
    [
      { scroll: 0, client: 1366, content: 241012, track: 1366 },
      { visible: true, size: MIN_THUMB, offset: 0 },
    ],
    // a scroll past the end (while the content shrinks) stays on the bar
    [
      { scroll: 5000, client: 1000, content: 4000, track: 1000 },
      { visible: true, size: 250, offset: 750 },
    ],
  ])("%o", (axis, thumb) => {
    expect(thumbFor(axis)).toEqual(thumb);
  });

  it("maps a thumb offset back to the scroll that shows it, clamped to the content", () => {
    const axis = { client: 1366, content: 241012, track: 1356 };
    for (const scroll of [0, 1234, 100000, 239646]) {
      const { offset } = thumbFor({ ...axis, scroll });
      expect(scrollForThumb(offset, axis)).toBeCloseTo(scroll, 6);
    }
    expect(scrollForThumb(-50, axis)).toBe(0);
    expect(scrollForThumb(5000, axis)).toBe(241012 - 1366);
  });
});
