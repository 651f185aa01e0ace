// One take in the Dub takes panel: index and warnings, speaker, status badges,
// the regenerate button, the two texts and the fit line. A click (or Enter)
// selects the take and seeks to its start.
import { AlertTriangle, RefreshCw } from "lucide-react";
import { memo, useState } from "react";
import type { EditorCore } from "../../../../editor_core/editor_core";
import { activateOnKey } from "../actions";
import { Badge, BouncingDots } from "../badge";
import type { DubbingState, DubTakeView } from "../../state";
import { FitLine } from "./fit_line";
import { regenerateTake } from "./regenerate_take";
import { selectAndSeek } from "./select_take";
import { TakeText } from "./take_text";

function TakeRowInner({
  state,
  core,
  take,
  active,
  current,
}: {
  state: DubbingState;
  core: Pick<EditorCore, "playback">;
  take: DubTakeView;
  active: boolean;
  current: boolean;
}) {
  const [editingOriginal, setEditingOriginal] = useState(false);
  const select = () => selectAndSeek(state, core, take.takeId);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={active}
      data-take-row={take.takeId}
      data-status={take.status}
      onClick={select}
      onKeyDown={(e) => activateOnKey(e, select)}
      className={`group flex gap-2 rounded-md px-2 py-2 outline-none focus-visible:ring-2 ${
        active ? "bg-accent" : current ? "bg-accent/50" : "hover:bg-accent/40"
      }`}
    >
      <div className="flex w-5 shrink-0 flex-col items-center gap-1 pt-0.5">
        <span className="text-muted-foreground text-xs tabular-nums">{take.index}</span>
        {take.bigOverflow ? (
          <AlertTriangle className="text-destructive size-3.5" aria-label="Far too long" />
        ) : take.overflow ? (
          <AlertTriangle className="size-3.5 text-amber-500" aria-label="Too long" />
        ) : null}
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex items-center gap-1.5 text-xs">
          <span className="size-2 shrink-0 rounded-full" style={{ backgroundColor: take.color }} aria-hidden />
          <span className="truncate font-medium">{take.speakerLabel}</span>
          {take.status === "generating" && (
            <Badge tone="muted">
              <BouncingDots /> Generating
            </Badge>
          )}
          {take.status === "stale" && <Badge tone="amber">Stale</Badge>}
          {take.status === "failed" && (
            <Badge tone="destructive" title={take.error ?? undefined}>
              Failed
            </Badge>
          )}
          <button
            type="button"
            title="Regenerate take"
            aria-label="Regenerate take"
            onClick={(e) => {
              e.stopPropagation();
              void regenerateTake.perform(state, take.takeId);
            }}
            className={`hover:bg-background ml-auto rounded p-0.5 ${active ? "" : "opacity-0 group-hover:opacity-100 focus:opacity-100"}`}
          >
            <RefreshCw className="size-3.5" />
          </button>
        </div>
        <TakeText state={state} takeId={take.takeId} kind="translation" text={take.text} />
        {(take.original || editingOriginal) && (
          <TakeText
            state={state}
            takeId={take.takeId}
            kind="source"
            text={take.original}
            onEditingChange={setEditingOriginal}
          />
        )}
        <FitLine state={state} take={take} />
      </div>
    </div>
  );
}

export const TakeRow = memo(TakeRowInner);
