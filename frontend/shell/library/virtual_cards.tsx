// The library's project cards, only those in or near the viewport: a box as
// tall as every row, and each rendered card placed at its row and column.
// Cards are keyed by their place in a ring of the viewport's size: a scroll
// keeps the cards still in range, and a filter shows other projects in the
// same elements; either re-renders only the cards whose own data changed.
import { useEffect, useLayoutEffect, useState, type ReactNode, type RefObject } from "react";
import { afterNextFrame } from "./after_next_frame";
import { cardLayout, cardRingSize, visibleCardRange, type ViewMode } from "../../services/library/library_view";

/** Rows rendered above and below the viewport, so a scroll shows cards already made. */
const OVERSCAN = 2;

interface Viewport {
  top: number;
  height: number;
  width: number;
}

/** The scroll box's position and size, and the width the cards may take. */
function useViewport(element: HTMLElement | null, box: RefObject<HTMLElement | null>): Viewport {
  const [viewport, setViewport] = useState<Viewport>({ top: 0, height: 0, width: 0 });
  useLayoutEffect(() => {
    if (!element) return;
    let frame = 0;
    const read = () => {
      frame = 0;
      const offset = box.current ? box.current.offsetTop - element.offsetTop : 0;
      const next = {
        top: Math.max(0, element.scrollTop - offset),
        height: element.clientHeight,
        width: box.current?.clientWidth ?? element.clientWidth,
      };
      setViewport((v) => (v.top === next.top && v.height === next.height && v.width === next.width ? v : next));
    };
    const later = () => (frame ||= requestAnimationFrame(read));
    read();
    element.addEventListener("scroll", later, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(later);
    observer?.observe(element);
    if (box.current) observer?.observe(box.current);
    return () => {
      element.removeEventListener("scroll", later);
      observer?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [element, box]);
  return viewport;
}

/** The width the cards may take in the scroll box as it is laid out (its content box). */
function contentWidth(scroller: HTMLElement): number {
  const style = getComputedStyle(scroller);
  return scroller.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
}

export function VirtualCards<T extends { id: string }>(props: {
  items: T[];
  mode: ViewMode;
  /**
   * The scroll box, as an element rather than a ref: mounted in the same commit
   * as the cards, its ref is set only after their effects ran, and the cards
   * never measured it. Its vertical scrollbar always shows, so its width is
   * the same before the cards fill it and whatever a search leaves of them.
   */
  scroller: HTMLElement | null;
  box: RefObject<HTMLDivElement | null>;
  /** The search the items were filtered by (for the window tests and figures). */
  query?: string;
  render(item: T): ReactNode;
}) {
  const viewport = useViewport(props.scroller, props.box);
  // The first cards are those in view; the rows above and below follow in the frame after they painted.
  const [overscan, setOverscan] = useState(0);
  // Until the scroll box is known (the screen and a list read before it mount in one commit) no card is
  // rendered: its ref sets it in that same commit, and the cards then made are the ones that stay.
  const { scroller, box } = props;
  const shown = scroller !== null && props.items.length > 0;
  useEffect(() => {
    if (!shown) return;
    // The first cards on screen and how many were made for them, for the start-up figures (as
    // "tessaline-ready" for the first screen).
    if (!performance.getEntriesByName?.("tessaline-library-cards").length) {
      const cards = box.current?.childElementCount ?? 0;
      requestAnimationFrame(() => performance.mark?.("tessaline-library-cards", { detail: { cards } }));
    }
    if (overscan === 0) return afterNextFrame(() => setOverscan(OVERSCAN));
  }, [shown, overscan, box]);
  if (!scroller) return <div ref={props.box} data-view={props.mode} data-cards={props.items.length} />;
  // Before the first measurement: the scroll box as it stands (laid out already when it held the
  // placeholders), so the first cards are laid out as they will stay.
  const width = viewport.width || contentWidth(scroller);
  const height = viewport.height || scroller.clientHeight;
  const layout = cardLayout(width, props.mode);
  const { first, last } = visibleCardRange(props.items.length, layout, { top: viewport.top, height }, overscan);
  const rows = Math.ceil(props.items.length / layout.columns);
  // Each card's place in a ring as long as the most cards a viewport holds:
  // a card still in range keeps its key while scrolling, and a filter puts
  // other projects into the same elements rather than making new ones.
  const ring = cardRingSize(layout, height, OVERSCAN);
  const cards: ReactNode[] = [];
  for (let i = first; i < last; i++) {
    const item = props.items[i];
    const row = Math.floor(i / layout.columns);
    const column = i % layout.columns;
    cards.push(
      <div
        key={i % ring}
        style={{
          position: "absolute",
          top: row * layout.rowHeight,
          left: column * (layout.cardWidth + layout.gap),
          width: layout.cardWidth,
          // A fixed box whose content lays out and paints on its own: a card showing another
          // project re-lays and repaints only itself, never the grid around it.
          height: layout.rowHeight - layout.gap,
          contain: "strict",
        }}
      >
        {props.render(item)}
      </div>,
    );
  }
  return (
    <div
      ref={props.box}
      data-view={props.mode}
      data-cards={props.items.length}
      data-query={props.query}
      style={{ position: "relative", height: Math.max(0, rows * layout.rowHeight - layout.gap) }}
    >
      {cards}
    </div>
  );
}
