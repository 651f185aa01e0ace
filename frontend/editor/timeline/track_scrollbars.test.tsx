import { fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it } from "vitest";
import { SCROLLBAR_SIZE, TrackScrollbars } from "./track_scrollbars";

// jsdom lays nothing out: the scrolled box reports the sizes a test gives it.
function sized(el: HTMLElement, box: { width: number; height: number; contentWidth: number; contentHeight: number }) {
  const define = (name: string, value: number) => Object.defineProperty(el, name, { configurable: true, value });
  define("clientWidth", box.width);
  define("clientHeight", box.height);
  define("scrollWidth", box.contentWidth);
  define("scrollHeight", box.contentHeight);
  define("offsetLeft", 56);
  define("offsetTop", 0);
}

function Tracks({ box }: { box: Parameters<typeof sized>[1] }) {
  const ref = useRef<HTMLDivElement | null>(null);
  return (
    <div>
      <div
        id="tracks"
        ref={(el) => {
          ref.current = el;
          if (el) sized(el, box);
        }}
      />
      <TrackScrollbars scrollRef={ref} controls="tracks" />
    </div>
  );
}

const bar = (c: HTMLElement, o: string) => c.querySelector(`[data-track-scrollbar="${o}"]`) as HTMLElement;
const thumb = (c: HTMLElement, o: string) => bar(c, o).firstElementChild as HTMLElement;

describe("TrackScrollbars", () => {
  it("shows the bar of an overflowing axis only, and moves its thumb with the scroll", () => {
    const { container } = render(<Tracks box={{ width: 1000, height: 180, contentWidth: 4000, contentHeight: 180 }} />);
    const tracks = container.querySelector("#tracks") as HTMLElement;
    expect(bar(container, "vertical").style.display).toBe("none");
    const h = bar(container, "horizontal");
    expect(h.style.display).toBe("");
    expect(h.getAttribute("role")).toBe("scrollbar");
    expect(h.getAttribute("aria-controls")).toBe("tracks");
    expect([h.style.left, h.style.top, h.style.width]).toEqual(["56px", `${180 - SCROLLBAR_SIZE}px`, "1000px"]);
    expect(thumb(container, "horizontal").style.width).toBe("250px");

    tracks.scrollLeft = 1500;
    fireEvent.scroll(tracks);
    expect(thumb(container, "horizontal").style.transform).toBe("translateX(375px)");
    expect(h.getAttribute("aria-valuenow")).toBe("1500");
    expect(h.getAttribute("aria-valuemax")).toBe("3000");
  });

  it("scrolls by dragging the thumb, and a press beside it brings the thumb's middle under the pointer", () => {
    const { container } = render(<Tracks box={{ width: 1000, height: 180, contentWidth: 4000, contentHeight: 180 }} />);
    const tracks = container.querySelector("#tracks") as HTMLElement;
    const h = bar(container, "horizontal");
    // The thumb spans 0..250 of the bar; 750 px of bar travel cover 3000 px of scroll.
    fireEvent.mouseDown(h, { button: 0, clientX: 10 });
    fireEvent.mouseMove(window, { clientX: 110 });
    expect(tracks.scrollLeft).toBe(400);
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 500 });
    expect(tracks.scrollLeft).toBe(400);

    fireEvent.mouseDown(h, { button: 0, clientX: 800 });
    expect(tracks.scrollLeft).toBe(2700);
    fireEvent.mouseUp(window);
    fireEvent.mouseDown(h, { button: 2, clientX: 100 });
    expect(tracks.scrollLeft).toBe(2700);
  });

  it("leaves the corner to the other bar when both axes overflow", () => {
    const { container } = render(<Tracks box={{ width: 1000, height: 180, contentWidth: 4000, contentHeight: 360 }} />);
    const h = bar(container, "horizontal");
    const v = bar(container, "vertical");
    expect(h.style.width).toBe(`${1000 - SCROLLBAR_SIZE}px`);
    expect([v.style.left, v.style.top, v.style.height]).toEqual([
      `${56 + 1000 - SCROLLBAR_SIZE}px`,
      "0px",
      `${180 - SCROLLBAR_SIZE}px`,
    ]);
  });
});
