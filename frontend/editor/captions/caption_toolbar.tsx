// The caption list's toolbar: search with find and replace, undo and redo,
// and the cue warnings with their bar.
import { AlertTriangle, ChevronDown, ChevronUp, Redo2, Replace, Search, Undo2, X } from "lucide-react";
import { Popover } from "radix-ui";
import { memo, useRef, useState, useSyncExternalStore } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import { warningCountText } from "./cue_warnings";

const ICON_BUTTON = "hover:bg-accent rounded p-1 disabled:opacity-40 disabled:hover:bg-transparent";

export interface ToolbarProps {
  core: EditorCore;
  search: string;
  onSearch(text: string): void;
  /** The search field took the focus: a search is likely to follow. */
  onSearchFocus(): void;
  listedCount: number;
  onReplace(replacement: string): void;
  onReplaceAll(replacement: string): void;
  warningCount: number;
  warningsOpen: boolean;
  onToggleWarnings(): void;
}

function useHistory(core: EditorCore) {
  const canUndo = useSyncExternalStore(
    (onChange) => core.command.subscribe(onChange),
    () => core.command.canUndo(),
  );
  const canRedo = useSyncExternalStore(
    (onChange) => core.command.subscribe(onChange),
    () => core.command.canRedo(),
  );
  return { canUndo, canRedo };
}

export function matchStatus(search: string, listed: number): string {
  if (!search.trim()) return "Enter search text first";
  return `${listed} ${listed === 1 ? "match" : "matches"}`;
}

/**
 * The search field. Its value lives in the field alone (the list is told of each change), and it renders
 * only when it fills or empties: a controlled field wrote its value attribute and the rest of its
 * attributes again on every key, beside the list's own changes.
 */
const SearchField = memo(function SearchField({
  onSearch,
  onFocus,
}: {
  onSearch(text: string): void;
  onFocus(): void;
}) {
  const field = useRef<HTMLInputElement | null>(null);
  const [filled, setFilled] = useState(false);
  return (
    <div className="relative flex min-w-0 flex-1 items-center">
      <Search className="text-muted-foreground absolute left-2 size-3.5" aria-hidden />
      <input
        ref={field}
        type="text"
        placeholder="Search"
        aria-label="Search"
        onFocus={onFocus}
        onChange={(e) => {
          if (filled !== (e.target.value !== "")) setFilled(!filled);
          onSearch(e.target.value);
        }}
        className="h-8 w-full rounded-md border bg-transparent pr-7 pl-7 text-sm outline-none focus:ring-1 focus:ring-primary"
      />
      {filled && (
        <button
          type="button"
          aria-label="Clear search"
          className="absolute right-1 p-1"
          onClick={() => {
            if (field.current) field.current.value = "";
            setFilled(false);
            onSearch("");
          }}
        >
          <X className="size-3.5" aria-hidden />
        </button>
      )}
    </div>
  );
});

export const CaptionToolbar = memo(function CaptionToolbar(props: ToolbarProps) {
  const { core } = props;
  const { canUndo, canRedo } = useHistory(core);
  const [replacement, setReplacement] = useState("");
  const canReplace = props.search.trim() !== "" && props.listedCount > 0;
  const hasWarnings = props.warningCount > 0;
  return (
    <div className="flex items-center gap-1 border-b p-2">
      <SearchField onSearch={props.onSearch} onFocus={props.onSearchFocus} />
      <Popover.Root>
        <Popover.Trigger asChild>
          <button
            type="button"
            aria-label="Find and replace"
            title="Find and replace"
            className={`${ICON_BUTTON} relative`}
          >
            <Replace className="size-4" aria-hidden />
            {props.search.trim() && <span className="bg-primary absolute top-0.5 right-0.5 size-1.5 rounded-full" />}
          </button>
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content align="end" sideOffset={6} className="bg-popover z-50 w-64 rounded-md border p-3 shadow-md">
            <input
              type="text"
              aria-label="Replace with"
              placeholder="Replace with"
              value={replacement}
              onChange={(e) => setReplacement(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && canReplace) {
                  e.preventDefault();
                  props.onReplace(replacement);
                }
              }}
              className="h-8 w-full rounded-md border bg-transparent px-2 text-sm outline-none"
            />
            <div className="mt-2 flex gap-2">
              <button
                type="button"
                disabled={!canReplace}
                onClick={() => props.onReplace(replacement)}
                className="h-7 flex-1 rounded-md border text-sm disabled:opacity-50"
              >
                Replace
              </button>
              <button
                type="button"
                disabled={!canReplace}
                onClick={() => props.onReplaceAll(replacement)}
                className="h-7 flex-1 rounded-md border text-sm disabled:opacity-50"
              >
                Replace all
              </button>
            </div>
            <p className="text-muted-foreground mt-2 text-xs" role="status">
              {matchStatus(props.search, props.listedCount)}
            </p>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      <button
        type="button"
        aria-label="Undo"
        title="Undo (Ctrl+Z)"
        disabled={!canUndo}
        className={ICON_BUTTON}
        onClick={() => core.command.undo()}
      >
        <Undo2 className="size-4" aria-hidden />
      </button>
      <button
        type="button"
        aria-label="Redo"
        title="Redo (Ctrl+Shift+Z)"
        disabled={!canRedo}
        className={ICON_BUTTON}
        onClick={() => core.command.redo()}
      >
        <Redo2 className="size-4" aria-hidden />
      </button>
      <button
        type="button"
        aria-label="Cue warnings"
        title={hasWarnings ? warningCountText(props.warningCount) : "No warnings"}
        disabled={!hasWarnings}
        aria-pressed={props.warningsOpen}
        className={`${ICON_BUTTON} ${hasWarnings ? "text-red-600" : ""}`}
        onClick={props.onToggleWarnings}
      >
        <AlertTriangle className="size-4" aria-hidden />
      </button>
    </div>
  );
});

export const WarningsBar = memo(function WarningsBar(props: {
  count: number;
  onStep(direction: "previous" | "next"): void;
}) {
  return (
    <div className="flex items-center justify-between border-b px-3 py-1 text-xs" data-warnings-bar="">
      <span className="font-medium text-red-600">{warningCountText(props.count)}</span>
      <span className="flex gap-1">
        <button
          type="button"
          aria-label="Previous warning cue"
          title="Previous warning"
          className={ICON_BUTTON}
          onClick={() => props.onStep("previous")}
        >
          <ChevronUp className="size-4" aria-hidden />
        </button>
        <button
          type="button"
          aria-label="Next warning cue"
          title="Next warning"
          className={ICON_BUTTON}
          onClick={() => props.onStep("next")}
        >
          <ChevronDown className="size-4" aria-hidden />
        </button>
      </span>
    </div>
  );
});
