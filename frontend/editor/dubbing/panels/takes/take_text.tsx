// One of a take's two texts, editable inline when the mapping allows it: a
// click starts the draft, Enter or leaving commits, Escape cancels.
import { useInlineEdit } from "../../../captions";
import type { DubbingState, TakeTextKind } from "../../state";
import { editTakeText } from "./edit_take_text";

export function TakeText({
  state,
  takeId,
  kind,
  text,
  onEditingChange,
}: {
  state: DubbingState;
  takeId: string;
  kind: TakeTextKind;
  text: string;
  onEditingChange?(editing: boolean): void;
}) {
  const edit = useInlineEdit({
    cancelOnEscape: true,
    onCommit: (initial, draft) => {
      onEditingChange?.(false);
      void editTakeText.perform(state, takeId, kind, initial, draft);
    },
  });
  const label = kind === "translation" ? "Take text" : "Original text";
  const style = kind === "translation" ? "text-sm" : "text-muted-foreground text-xs";
  if (edit.editing)
    return (
      <textarea
        ref={edit.fieldRef}
        rows={2}
        aria-label={label}
        value={edit.draft}
        onChange={edit.handleChange}
        onBlur={edit.handleBlur}
        onKeyDown={edit.handleKeyDown}
        onSelect={edit.handleSelect}
        onClick={(e) => e.stopPropagation()}
        className={`bg-background w-full resize-none rounded border px-1 py-0.5 ${style}`}
        data-take-text-field={kind}
      />
    );
  const editable = editTakeText.enabled(state, takeId, kind, text, text);
  return (
    <p
      className={`${style} break-words whitespace-pre-wrap ${editable ? "hover:bg-accent/60 cursor-text rounded" : ""}`}
      title={editable ? "Click to edit" : undefined}
      aria-label={label}
      data-take-text={kind}
      onClick={
        editable
          ? (e) => {
              e.stopPropagation();
              onEditingChange?.(true);
              edit.begin(text, e);
            }
          : undefined
      }
    >
      {text}
    </p>
  );
}
