// A box drawn from empty track space selects exactly the blocks it touches.
import { useCallback, useEffect, useRef, useState } from "react";
import { movedBeyondSlop } from "./geometry";
import { contentPoint, type TimelineInteraction } from "./interaction_context";
import { boxFrom, marqueeHits, type Box } from "./pointer_rules";

export function useMarqueeSelection(ix: TimelineInteraction): {
  marquee: Box | null;
  onEmptyMouseDown(event: React.MouseEvent): void;
  /** True for one animation frame after an active box, and while one is active. */
  isMarqueeBusy(): boolean;
} {
  const [marquee, setMarquee] = useState<Box | null>(null);
  const ixRef = useRef(ix);
  ixRef.current = ix;
  const busy = useRef(false);
  const detach = useRef<(() => void) | null>(null);
  useEffect(() => () => detach.current?.(), []);

  const onEmptyMouseDown = useCallback((event: React.MouseEvent) => {
    if (event.button !== 0) return;
    const start = contentPoint(ixRef.current.rowsRef.current, event.clientX, event.clientY);
    let active = false;
    const previousSelect = document.body.style.userSelect;
    document.body.style.userSelect = "none";
    const onMove = (e: MouseEvent) => {
      const { core, rowsRef, zoomLevel } = ixRef.current;
      const p = contentPoint(rowsRef.current, e.clientX, e.clientY);
      if (!active && !movedBeyondSlop(p.x - start.x, p.y - start.y)) return;
      active = true;
      busy.current = true;
      const box = boxFrom(start.x, start.y, p.x, p.y);
      setMarquee(box);
      core.selection.setSelectedElements(marqueeHits(core.timeline.getTracks(), box, zoomLevel));
    };
    const onUp = () => {
      detach.current?.();
      detach.current = null;
      document.body.style.userSelect = previousSelect;
      setMarquee(null);
      if (active) requestAnimationFrame(() => (busy.current = false));
    };
    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", onUp);
    detach.current = () => {
      document.removeEventListener("mousemove", onMove);
      document.removeEventListener("mouseup", onUp);
    };
  }, []);

  return { marquee, onEmptyMouseDown, isMarqueeBusy: () => busy.current };
}
