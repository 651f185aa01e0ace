// The scrollbars of a timeline's tracks, drawn by the page. The tracks do not
// scroll natively (overflow hidden): WebKit shows its overlay scrollbars when
// the pointer moves over a scrolled box and fades them out seconds later, and
// without compositing every step of that repaints the whole track area
// together with the video, so a play right after a cue drag dropped a third
// of its first two seconds. These bars move only when the tracks scroll.
import { useEffect, useRef, type RefObject } from "react";
import { scrollForThumb, thumbFor, type ScrollAxis } from "./scrollbar_geometry";

/** Thickness of a bar, in pixels. */
export const SCROLLBAR_SIZE = 10;

type Orientation = "horizontal" | "vertical";

interface Bar {
  bar: HTMLDivElement | null;
  thumb: HTMLDivElement | null;
}

function axisOf(el: HTMLElement, orientation: Orientation, track: number): ScrollAxis {
  return orientation === "horizontal"
    ? { scroll: el.scrollLeft, client: el.clientWidth, content: el.scrollWidth, track }
    : { scroll: el.scrollTop, client: el.clientHeight, content: el.scrollHeight, track };
}

/** Both bars' lengths: each leaves the corner to the other when both show. */
function trackLengths(el: HTMLElement): Record<Orientation, number> {
  const wide = el.scrollWidth - el.clientWidth >= 1;
  const tall = el.scrollHeight - el.clientHeight >= 1;
  return {
    horizontal: el.clientWidth - (tall ? SCROLLBAR_SIZE : 0),
    vertical: el.clientHeight - (wide ? SCROLLBAR_SIZE : 0),
  };
}

// Writes a style only when it changes: an unchanged write still costs WebKit a style pass.
function setStyle(el: HTMLElement, name: "display" | "left" | "top" | "width" | "height" | "transform", value: string) {
  if (el.style[name] !== value) el.style[name] = value;
}

function placeBar(el: HTMLElement, { bar, thumb }: Bar, orientation: Orientation, track: number): void {
  if (!bar || !thumb) return;
  const t = thumbFor(axisOf(el, orientation, track));
  setStyle(bar, "display", t.visible ? "" : "none");
  if (!t.visible) return;
  const horizontal = orientation === "horizontal";
  setStyle(bar, "left", `${el.offsetLeft + (horizontal ? 0 : el.clientWidth - SCROLLBAR_SIZE)}px`);
  setStyle(bar, "top", `${el.offsetTop + (horizontal ? el.clientHeight - SCROLLBAR_SIZE : 0)}px`);
  setStyle(bar, horizontal ? "width" : "height", `${track}px`);
  setStyle(thumb, horizontal ? "width" : "height", `${t.size}px`);
  setStyle(thumb, "transform", horizontal ? `translateX(${t.offset}px)` : `translateY(${t.offset}px)`);
  const max = horizontal ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight;
  const now = String(Math.round(horizontal ? el.scrollLeft : el.scrollTop));
  if (bar.getAttribute("aria-valuemax") !== String(max)) bar.setAttribute("aria-valuemax", String(max));
  if (bar.getAttribute("aria-valuenow") !== now) bar.setAttribute("aria-valuenow", now);
}

/**
 * A horizontal and a vertical bar over the edges of `scrollRef`'s box, to be
 * placed beside it in the same positioned parent. Each shows only while its
 * content overflows.
 */
export function TrackScrollbars({
  scrollRef,
  controls,
}: {
  scrollRef: RefObject<HTMLElement | null>;
  controls: string;
}) {
  // The bars' elements, set by their refs; the same object for the component's life.
  const bars = useRef<Record<Orientation, Bar>>({
    horizontal: { bar: null, thumb: null },
    vertical: { bar: null, thumb: null },
  }).current;

  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const place = () => {
      const lengths = trackLengths(el);
      for (const orientation of ["horizontal", "vertical"] as const)
        placeBar(el, bars[orientation], orientation, lengths[orientation]);
    };
    place();
    el.addEventListener("scroll", place, { passive: true });
    // The content's size changes with the zoom and the tracks; the box's with the panel.
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(place);
    resized?.observe(el);
    if (el.firstElementChild) resized?.observe(el.firstElementChild);
    return () => {
      el.removeEventListener("scroll", place);
      resized?.disconnect();
    };
  }, [scrollRef, bars]);

  // Pressing the thumb drags it; pressing the bar beside it first brings the
  // thumb's middle under the pointer, then drags it (as GTK's own bars do).
  const press = (orientation: Orientation) => (event: React.MouseEvent<HTMLDivElement>) => {
    const el = scrollRef.current;
    const bar = event.currentTarget;
    if (event.button !== 0 || !el) return;
    event.preventDefault();
    event.stopPropagation();
    const horizontal = orientation === "horizontal";
    const box = bar.getBoundingClientRect();
    const along = (e: { clientX: number; clientY: number }) =>
      horizontal ? e.clientX - box.left : e.clientY - box.top;
    const track = trackLengths(el)[orientation];
    const { size, offset } = thumbFor(axisOf(el, orientation, track));
    const scrollTo = (thumbStart: number) => {
      const value = scrollForThumb(thumbStart, axisOf(el, orientation, track));
      if (horizontal) el.scrollLeft = value;
      else el.scrollTop = value;
    };
    const at = along(event);
    let grab = at - offset;
    if (grab < 0 || grab > size) {
      grab = size / 2;
      scrollTo(at - grab);
    }
    const move = (e: MouseEvent) => scrollTo(along(e) - grab);
    const release = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", release);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", release);
  };

  return (
    <>
      {(["horizontal", "vertical"] as const).map((orientation) => (
        <div
          key={orientation}
          ref={(el) => {
            bars[orientation].bar = el;
          }}
          role="scrollbar"
          aria-controls={controls}
          aria-orientation={orientation}
          aria-valuemin={0}
          data-track-scrollbar={orientation}
          className="group absolute z-40"
          style={{
            display: "none",
            [orientation === "horizontal" ? "height" : "width"]: SCROLLBAR_SIZE,
          }}
          onMouseDown={press(orientation)}
        >
          <div
            ref={(el) => {
              bars[orientation].thumb = el;
            }}
            className={
              "bg-muted-foreground/45 group-hover:bg-muted-foreground/70 absolute rounded " +
              (orientation === "horizontal" ? "inset-y-0.5 left-0" : "inset-x-0.5 top-0")
            }
          />
        </div>
      ))}
    </>
  );
}
