// Below the take list: the missing translations with "Retry translation", the
// generated count, "Regenerate N stale" and "Generate all".
import { Languages, RefreshCw, Sparkles } from "lucide-react";
import type { DubbingState } from "../../state";
import { generateAll, generateAllLabel } from "./generate_all";
import { regenerateStale } from "./regenerate_stale";

export function TakesFooter({ state }: { state: DubbingState }) {
  const { readiness, isGenerating, isRetranslating } = state;
  const missing = readiness.untranslated;
  return (
    <div className="flex flex-col gap-2 p-2 text-xs" data-takes-footer="">
      {missing > 0 && (
        <div className="flex items-center gap-2 rounded-md bg-amber-500/15 px-2 py-1.5 text-amber-700 dark:text-amber-300">
          <span className="flex-1">
            {missing} take{missing === 1 ? "" : "s"} missing translation
          </span>
          <button
            type="button"
            disabled={isRetranslating}
            onClick={() => void state.retranslate()}
            className="inline-flex items-center gap-1 rounded border px-2 py-0.5 disabled:opacity-50"
          >
            <Languages className="size-3" aria-hidden />
            {isRetranslating ? "Translating…" : "Retry translation"}
          </button>
        </div>
      )}
      <div className="flex items-center gap-2">
        <span className="text-muted-foreground flex-1 tabular-nums" data-generated-count="">
          {readiness.ready}/{readiness.total} generated
        </span>
        {readiness.stale > 0 && (
          <button
            type="button"
            disabled={!regenerateStale.enabled(state)}
            onClick={() => void regenerateStale.perform(state)}
            className="hover:bg-accent inline-flex items-center gap-1 rounded-md border px-2 py-1 disabled:opacity-50"
          >
            <RefreshCw className="size-3" aria-hidden /> Regenerate {readiness.stale} stale
          </button>
        )}
        <button
          type="button"
          disabled={!generateAll.enabled(state)}
          onClick={() => void generateAll.perform(state)}
          className="bg-primary text-primary-foreground inline-flex items-center gap-1 rounded-md px-2 py-1 disabled:opacity-50"
        >
          <Sparkles className="size-3" aria-hidden />
          {generateAllLabel(isGenerating)}
        </button>
      </div>
    </div>
  );
}
