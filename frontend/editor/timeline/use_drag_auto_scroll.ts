// While something is dragged, the view scrolls when the mouse nears the left
// or right edge of the ruler's view, the ruler and the tracks together. The
// gesture's `follow` runs after each step: with the mouse held still at the
// edge, the time under it changes as the content scrolls past.
import { useCallback, useEffect, useRef, type RefObject } from "react";
import { edgeScrollSpeed } from "./pointer_rules";

export function useDragAutoScroll({
  viewRef,
  scrollRefs,
  onScrolled,
}: {
  /** The element whose visible edges count (the ruler's view, or the tracks'). */
  viewRef: RefObject<HTMLElement | null>;
  scrollRefs: RefObject<HTMLElement | null>[];
  /** Called after each scroll step, beside the gesture's own `follow`. */
  onScrolled?: () => void;
}): { update(clientX: number, follow?: () => void): void; stop(): void } {
  const mouseX = useRef<number | null>(null);
  const follow = useRef<(() => void) | null>(null);
  const frame = useRef<number | null>(null);
  const onScrolledRef = useRef(onScrolled);
  onScrolledRef.current = onScrolled;

  const step = useCallback(() => {
    frame.current = null;
    const view = viewRef.current;
    const main = scrollRefs[0]?.current;
    if (mouseX.current === null || !view || !main) return;
    const rect = view.getBoundingClientRect();
    const speed = edgeScrollSpeed({
      mouseX: mouseX.current,
      viewLeft: rect.left,
      viewWidth: rect.width,
      scrollLeft: main.scrollLeft,
      maxScroll: main.scrollWidth - main.clientWidth,
    });
    if (speed === 0) return;
    const next = main.scrollLeft + speed;
    for (const r of scrollRefs) if (r.current) r.current.scrollLeft = next;
    follow.current?.();
    onScrolledRef.current?.();
    frame.current = requestAnimationFrame(step);
  }, [viewRef, scrollRefs]);

  const update = useCallback(
    (clientX: number, onStep?: () => void) => {
      mouseX.current = clientX;
      follow.current = onStep ?? null;
      frame.current ??= requestAnimationFrame(step);
    },
    [step],
  );
  const stop = useCallback(() => {
    mouseX.current = null;
    follow.current = null;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  }, []);
  useEffect(() => stop, [stop]);
  return { update, stop };
}
