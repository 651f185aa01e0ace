// A short, still click on empty track space clears the selection and seeks there.
import { useCallback, useRef } from "react";
import { DEFAULT_FPS, frameClamp, xToTime } from "./geometry";
import { contentPoint, type TimelineInteraction } from "./interaction_context";
import { isSeekClick } from "./pointer_rules";

export function useClickToSeek(
  ix: TimelineInteraction,
  { isMarqueeBusy, saveView }: { isMarqueeBusy(): boolean; saveView(): void },
): { onSeekMouseDown(event: React.MouseEvent): void; onSeekClick(event: React.MouseEvent): void } {
  const ixRef = useRef(ix);
  ixRef.current = ix;
  const down = useRef<{ x: number; y: number; at: number } | null>(null);

  const onSeekMouseDown = useCallback((event: React.MouseEvent) => {
    if (event.button !== 0) return;
    down.current = { x: event.clientX, y: event.clientY, at: performance.now() };
  }, []);

  const onSeekClick = useCallback(
    (event: React.MouseEvent) => {
      const press = down.current;
      down.current = null;
      if (isMarqueeBusy()) return;
      const { core, rowsRef, zoomLevel, fps } = ixRef.current;
      core.selection.clearSelection();
      if (!press || !isSeekClick(event.clientX - press.x, event.clientY - press.y, performance.now() - press.at))
        return;
      const p = contentPoint(rowsRef.current, event.clientX, event.clientY);
      const time = frameClamp(xToTime(p.x, zoomLevel), fps > 0 ? fps : DEFAULT_FPS, core.timeline.getTotalDuration());
      core.playback.seek({ time });
      saveView();
    },
    [isMarqueeBusy, saveView],
  );

  return { onSeekMouseDown, onSeekClick };
}
