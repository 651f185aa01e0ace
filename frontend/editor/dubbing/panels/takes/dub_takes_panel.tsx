// The Dub takes panel (dubbing mode's right panel): undo and redo, the take
// list with a divider above each take, and the footer. Only the rows in view
// are rendered; while playing, the list follows the take under the playhead.
import { useVirtualizer } from "@tanstack/react-virtual";
import { AlertTriangle, Redo2, Search, Undo2 } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { useEditorPage } from "../../../page/editor_context";
import { PanelFrame } from "../../../page/panel_frame";
import { usePanelReady } from "../../../page/panel_readiness";
import { usePlaybackMode } from "../../../state";
import { useDubbingStateContext } from "../../state";
import { TakeDivider } from "./take_divider";
import { TakeRow } from "./take_row";
import { TakesFooter } from "./takes_footer";

const ROW_ESTIMATE = 96;
const USER_SCROLL_HOLD_MS = 3000;

function HeaderButton(props: {
  title: string;
  disabled?: boolean;
  onClick?(): void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.title}
      disabled={props.disabled}
      onClick={props.onClick}
      className={`hover:bg-accent inline-flex size-7 items-center justify-center rounded-md disabled:opacity-40 ${props.className ?? ""}`}
    >
      {props.children}
    </button>
  );
}

export function DubTakesPanel() {
  const state = useDubbingStateContext();
  const { core, readiness: panels } = useEditorPage();
  usePanelReady(panels, "Dub takes", true);
  const { takes, readiness, activeTakeId, currentTakeId } = state;
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const lastUserScroll = useRef(0);
  const virtualizer = useVirtualizer({
    count: takes.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_ESTIMATE,
    overscan: 6,
    getItemKey: (i) => takes[i]?.takeId ?? i,
  });
  const playing = usePlaybackMode(core.playback).isPlaying;
  useEffect(() => {
    if (!playing || !currentTakeId) return;
    if (performance.now() - lastUserScroll.current < USER_SCROLL_HOLD_MS) return;
    const index = takes.findIndex((t) => t.takeId === currentTakeId);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: "auto", behavior: "smooth" });
    // Only a change of the take under the playhead scrolls.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [currentTakeId, playing]);
  const noteUserScroll = () => (lastUserScroll.current = performance.now());
  const attention = readiness.stale > 0 || readiness.attention > 0;

  const warning = `${readiness.stale} stale · ${readiness.attention} need attention`;
  const actions = (
    <>
      <HeaderButton title="Undo (Ctrl+Z)" disabled={!state.canUndo} onClick={state.undo}>
        <Undo2 className="size-4" />
      </HeaderButton>
      <HeaderButton title="Redo (Ctrl+Shift+Z)" disabled={!state.canRedo} onClick={state.redo}>
        <Redo2 className="size-4" />
      </HeaderButton>
      <HeaderButton title="Search">
        <Search className="size-4" />
      </HeaderButton>
      <HeaderButton title={warning} className={attention ? "text-destructive" : ""}>
        <AlertTriangle className="size-4" />
      </HeaderButton>
    </>
  );
  const last = takes[takes.length - 1];
  return (
    <PanelFrame title="Dub takes" actions={actions} scroll={false} footer={<TakesFooter state={state} />}>
      <div
        ref={scrollRef}
        className="h-full overflow-y-auto px-1"
        role="list"
        aria-label="Dub takes"
        onWheel={noteUserScroll}
        onTouchMove={noteUserScroll}
        data-dub-takes=""
      >
        <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const take = takes[item.index];
            return (
              <div
                key={item.key}
                role="listitem"
                data-index={item.index}
                ref={virtualizer.measureElement}
                className="absolute inset-x-0"
                style={{ transform: `translateY(${item.start}px)` }}
              >
                <TakeDivider
                  state={state}
                  prevTakeId={takes[item.index - 1]?.takeId ?? null}
                  nextTakeId={take.takeId}
                />
                <TakeRow
                  state={state}
                  core={core}
                  take={take}
                  active={take.takeId === activeTakeId}
                  current={take.takeId === currentTakeId}
                />
              </div>
            );
          })}
        </div>
        {last && <TakeDivider state={state} prevTakeId={last.takeId} nextTakeId={null} />}
      </div>
    </PanelFrame>
  );
}
