// The gap above a take (or after the last): merge the two neighbours, or add a
// take there. Shown on hover; not drawn when it offers neither.
import { Merge, Plus } from "lucide-react";
import type { ReactNode } from "react";
import type { DubbingState } from "../../state";
import { insertTake, mergeTakes } from "./divider_actions";

function DividerButton({ title, onClick, children }: { title: string; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className="bg-card hover:bg-accent relative inline-flex size-5 items-center justify-center rounded-full border opacity-0 group-hover/divider:opacity-100 focus:opacity-100"
    >
      {children}
    </button>
  );
}

export function TakeDivider({
  state,
  prevTakeId,
  nextTakeId,
}: {
  state: DubbingState;
  prevTakeId: string | null;
  nextTakeId: string | null;
}) {
  const canMerge = mergeTakes.enabled(state, prevTakeId, nextTakeId);
  const canInsert = insertTake.enabled(state, prevTakeId, nextTakeId);
  if (!canMerge && !canInsert) return null;
  return (
    <div className="group/divider relative flex h-3 items-center justify-center gap-1" data-take-divider="">
      <div className="bg-border absolute inset-x-2 top-1/2 h-px opacity-0 group-hover/divider:opacity-100" />
      {canMerge && (
        <DividerButton title="Merge these two takes" onClick={() => mergeTakes.perform(state, prevTakeId, nextTakeId)}>
          <Merge className="size-3" />
        </DividerButton>
      )}
      {canInsert && (
        <DividerButton title="Add a take here" onClick={() => insertTake.perform(state, prevTakeId, nextTakeId)}>
          <Plus className="size-3" />
        </DividerButton>
      )}
    </div>
  );
}
