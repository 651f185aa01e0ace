// One row of the caption list: the cue's number and warning mark, its text
// and translation as fields that edit on focus, the readout, and the merge
// and add buttons between it and the next row.
import { AlertTriangle, Languages, Loader2, MoreHorizontal, type LucideIcon } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import { toast } from "sonner";
import { ownsKeys } from "../actions/shortcut_dispatcher";
import { stripClauseEnding } from "../presentation";
import { useIsSelected } from "../state";
import type { CueListItem } from "./cue_list";
import { durationMs, sharedGraphemeCounter, type CueWarning } from "./cue_warnings";
import { useInlineEdit, type InlineEdit } from "./inline_edit";
import { SearchMarkedText } from "./marked_text";
import { commitSourceText, commitTranslationText, editTarget, liveText, type RowContext } from "./row_context";
import { moveOffer, movePart, translationOperands, type MoveDirection } from "./partial_move";
import { addCueBelow, deleteCue, mergeCueDown, splitCue } from "./structural_edits";
import { toScalarPosition } from "./text_positions";
import { useIsActive } from "./use_follow_playback";
import type { CueEditResult } from "../../editor_core/native_commands";
import { messageOf } from "../../editor_core/error_text";

export interface CaptionRowProps {
  item: CueListItem;
  ctx: RowContext;
  warning: CueWarning;
  translating: boolean;
}

const FIELD =
  "w-full resize-none overflow-hidden rounded-sm bg-transparent px-1 text-sm leading-snug outline-none focus:ring-1 focus:ring-primary";

const lineBreaks = (text: string) => text.split("\n").length;

/**
 * Fits a growing field to its text. A text that only took characters (no line break less) cannot take
 * fewer lines: it is measured as it stands and only grows, so a typed key lays the field out once;
 * otherwise the field is measured at its natural height.
 */
function autoGrow(field: HTMLTextAreaElement | null, before: string | null, text: string) {
  if (!field) return;
  if (before !== null && text.length > before.length && lineBreaks(text) >= lineBreaks(before)) {
    if (field.scrollHeight > field.clientHeight) field.style.height = `${field.scrollHeight}px`;
    return;
  }
  field.style.height = "auto";
  field.style.height = `${field.scrollHeight}px`;
}

/** A text that edits on focus: shown (with the search marked when `marked`), a one-line growing field while editing. */
function CueField(props: {
  edit: InlineEdit;
  content: string;
  shown: string;
  marked?: boolean;
  label: string;
  onKeyDown?(event: KeyboardEvent<HTMLTextAreaElement>): void;
}) {
  const { edit } = props;
  const grown = useRef<string | null>(null);
  useEffect(() => {
    autoGrow(edit.fieldRef.current, grown.current, edit.draft);
    grown.current = edit.editing ? edit.draft : null;
  }, [edit.draft, edit.editing, edit.fieldRef]);
  if (edit.editing)
    return (
      <textarea
        ref={edit.fieldRef}
        rows={1}
        aria-label={props.label}
        className={FIELD}
        value={edit.draft}
        onChange={edit.handleChange}
        onBlur={edit.handleBlur}
        onSelect={edit.handleSelect}
        onMouseUp={edit.handleSelect}
        onKeyUp={edit.handleSelect}
        onKeyDown={(event) => {
          props.onKeyDown?.(event);
          edit.handleKeyDown(event);
        }}
      />
    );
  return (
    <div
      tabIndex={0}
      role="textbox"
      aria-label={props.label}
      className="min-h-5 cursor-text rounded-sm px-1 text-sm leading-snug whitespace-pre-wrap outline-none focus:ring-1 focus:ring-primary"
      onFocus={() => props.edit.beginFocus(props.content)}
      onMouseDown={(event: MouseEvent) => {
        event.preventDefault();
        props.edit.begin(props.content, event);
      }}
    >
      {props.marked ? <SearchMarkedText text={props.shown} /> : props.shown}
    </div>
  );
}

/**
 * The icon of a button that shows only while its row is hovered or holds the focus: until the row first
 * is, a box of the icon's size stands in (an icon's SVG is most of what a row mounts).
 */
function ButtonIcon({ live, icon: Icon }: { live: boolean; icon: LucideIcon }) {
  return live ? <Icon className="size-4" aria-hidden /> : <span className="block size-4" aria-hidden />;
}

/**
 * "Cue options" and its menu. The menu mounts only once the row is `live`
 * (first hovered or focused): most rows never are, and a row mounts far
 * quicker without it. The focus that made the row live moves to the button
 * that takes the plain one's place.
 */
const CueOptions = memo(function CueOptions({ live, onDelete }: { live: boolean; onDelete(): void }) {
  const button = useRef<HTMLButtonElement | null>(null);
  const wasLive = useRef(live);
  const refocus = useRef(false);
  if (live && !wasLive.current) {
    wasLive.current = true;
    refocus.current = !!button.current && button.current === document.activeElement;
  }
  useLayoutEffect(() => {
    if (!refocus.current) return;
    refocus.current = false;
    button.current?.focus();
  }, [live]);
  const trigger = (
    <button
      ref={button}
      type="button"
      aria-label="Cue options"
      aria-haspopup="menu"
      className="hover:bg-accent rounded p-0.5 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100 focus:opacity-100 data-[state=open]:opacity-100"
    >
      <ButtonIcon live={live} icon={MoreHorizontal} />
    </button>
  );
  if (!live) return trigger;
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>{trigger}</DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" className="bg-popover z-50 rounded-md border p-1 shadow-md">
          <DropdownMenu.Item
            className="cursor-default rounded-sm px-2 py-1.5 text-sm text-red-600 outline-none focus:bg-red-50 dark:focus:bg-red-950"
            onSelect={onDelete}
          >
            Delete cue
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
});

/**
 * The structural result's follow-up: end the edit, select what the edit
 * reports. `field` names the track and cue of the field that ran it when that
 * is the translation.
 */
function useStructural(ctx: RowContext, item: CueListItem, edit: InlineEdit) {
  return useCallback(
    async (run: () => Promise<CueEditResult>, label?: string, field?: { trackId: string; cueId: string }) => {
      try {
        const result = await run();
        if (!result.ok) {
          if (label) console.warn(`${label} failed:`, result.reason);
          return null;
        }
        edit.reset();
        ctx.drafts.delete(field?.cueId ?? item.element.id);
        ctx.selectNext(result.nextSelectedElementId, field?.trackId ?? item.trackId);
        return result;
      } catch (error) {
        if (label) console.error(`${label} error:`, error);
        toast.error("Cue edit failed", { description: messageOf(error) || undefined });
        return null;
      }
    },
    [ctx, item, edit],
  );
}

function CaptionRowView({ item, ctx, warning, translating }: CaptionRowProps) {
  const cue = item.element;
  const active = useIsActive(ctx.active, cue.id);
  const translation = item.translationElement;
  // Read per row: a selection change re-renders only the rows it selects or leaves.
  const ref = useMemo(() => ({ trackId: item.trackId, elementId: cue.id }), [item.trackId, cue.id]);
  const selected = useIsSelected(ctx.core.selection, ref);
  const [engaged, setEngaged] = useState({ hover: false, focus: false });
  const [caps, setCaps] = useState({ canMergeDown: false, canAddLine: false });

  const source = useInlineEdit({
    onChange: (draft) => {
      ctx.drafts.set(cue.id, { trackId: item.trackId, draft });
      liveText(ctx, item.trackId, cue.id, draft);
    },
    onCommit: (initial, draft) => {
      ctx.drafts.delete(cue.id);
      void commitSourceText(ctx, item, initial, draft);
    },
  });
  const target = useInlineEdit({
    onChange: (draft) => {
      if (!translation || !item.translationTrackId) return;
      ctx.drafts.set(translation.id, { trackId: item.translationTrackId, draft });
      liveText(ctx, item.translationTrackId, translation.id, draft);
    },
    onCommit: (initial, draft) => {
      if (translation) ctx.drafts.delete(translation.id);
      void commitTranslationText(ctx, item, initial, draft);
    },
  });
  const structural = useStructural(ctx, item, source);
  const translationStructural = useStructural(ctx, item, target);

  // Capabilities send the whole track: asked only while the row is hovered or holds the focus, and
  // again on a structural or timing change of the track, never on typing. Only an engaged row listens,
  // so such a change re-renders no other row; it asks after the next frame, so the change shows first.
  const wantsCaps = engaged.hover || engaged.focus;
  const trackId = item.trackId;
  const [trackChanges, setTrackChanges] = useState(0);
  useEffect(() => {
    if (!wantsCaps) return;
    let frame: number | null = null;
    const off = ctx.core.subtitle.subscribe({ kinds: ["structural", "timing-edit"] }, (signal) => {
      if (frame !== null || (signal.trackIds && !signal.trackIds.includes(trackId))) return;
      frame = requestAnimationFrame(() => {
        frame = null;
        setTrackChanges((n) => n + 1);
      });
    });
    return () => {
      off();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [wantsCaps, ctx, trackId]);
  useEffect(() => {
    if (!wantsCaps) return;
    let stale = false;
    ctx.core.native
      .getCueCapabilities({
        elements: ctx.core.subtitle.getCuesForTrack(trackId),
        targetCueId: cue.id,
        frameDuration: ctx.frameDuration(),
        timelineEnd: ctx.timelineEnd(),
      })
      .then(
        (answer) => !stale && setCaps({ canMergeDown: answer.canMergeDown, canAddLine: answer.canAddLine }),
        () => !stale && setCaps({ canMergeDown: false, canAddLine: false }),
      );
    return () => {
      stale = true;
    };
  }, [wantsCaps, ctx, trackId, cue.id, trackChanges]);

  const onSourceKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    event.preventDefault();
    const field = source.fieldRef.current;
    const caret = field ? toScalarPosition(field.value, field.selectionStart) : -1;
    void structural(() => splitCue(editTarget(ctx, item), caret, ctx.timedTokensOf(item.trackId)), "[subtitle] split");
  };

  // Kept across renders (a typed key renders the row): the options menu then renders only when it goes live.
  const latest = useRef({ ctx, item, structural });
  latest.current = { ctx, item, structural };
  const onDelete = useCallback(() => {
    const { ctx, item, structural } = latest.current;
    void structural(() => deleteCue(editTarget(ctx, item)));
  }, []);

  const shownSource = stripClauseEnding(cue.content ?? "", ctx.textOptions);
  const shownTranslation = stripClauseEnding((translation?.content ?? "").trim(), ctx.textOptions);
  const sourceChars = sharedGraphemeCounter.count(shownSource);
  const translationChars = sharedGraphemeCounter.count(shownTranslation);
  const ms = durationMs(cue.duration);
  const red = (on: boolean) => (on ? "text-red-600 font-medium" : "");
  // A listed row matches the search: the list's data-searching tints them all, so a search renders no row.
  // The active row's enlargement is not animated: a transition repaints the row in every display for its
  // length, beside each video frame while playing, and that cost frames at every cue change.
  const tint = active
    ? "bg-primary/10 scale-[1.01]"
    : selected
      ? "bg-accent"
      : "group-data-searching/list:bg-yellow-100/40 dark:group-data-searching/list:bg-yellow-900/20";
  const showDividers = wantsCaps && (caps.canMergeDown || caps.canAddLine);
  // Latched: the options menu, once mounted for a hover or the focus, stays.
  const everEngaged = useRef(false);
  if (wantsCaps) everEngaged.current = true;

  return (
    <div
      className="group/row relative px-2 py-0.5"
      onMouseEnter={() => setEngaged((e) => ({ ...e, hover: true }))}
      onMouseLeave={() => setEngaged((e) => ({ ...e, hover: false }))}
      onFocus={() => setEngaged((e) => (e.focus ? e : { ...e, focus: true }))}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null))
          setEngaged((e) => ({ ...e, focus: false }));
      }}
    >
      <div
        tabIndex={0}
        {...ownsKeys("enter")}
        data-cue-row={cue.id}
        data-active={active || undefined}
        data-warning={warning.hasWarning || undefined}
        aria-label={`Cue ${item.index}`}
        className={`flex gap-2 rounded-md p-2 outline-none focus-visible:ring-1 focus-visible:ring-primary ${tint}`}
        onClick={(event) => {
          if (
            event.target === event.currentTarget ||
            !(event.target as HTMLElement).closest("textarea,button,[role=textbox]")
          )
            ctx.activate(item);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter" && event.target === event.currentTarget) {
            event.preventDefault();
            ctx.activate(item);
          }
        }}
      >
        <div className="text-muted-foreground flex w-8 shrink-0 flex-col items-center pt-0.5 text-xs tabular-nums">
          <span>{item.index}</span>
          {warning.hasWarning && (
            <AlertTriangle className="mt-1 size-3.5 text-red-600" aria-label="Cue has warnings" data-warning-mark="" />
          )}
        </div>
        <div className="min-w-0 flex-1">
          <div className="flex items-start gap-1">
            <div className="relative min-w-0 flex-1">
              <MovePopover ctx={ctx} item={item} edit={source} structural={structural} />
              <CueField
                edit={source}
                content={cue.content ?? ""}
                shown={shownSource}
                marked
                label="Cue text"
                onKeyDown={onSourceKeyDown}
              />
            </div>
            <CueOptions live={everEngaged.current} onDelete={onDelete} />
          </div>
          {item.translationTrackId && (
            <div className="text-muted-foreground flex items-start gap-1">
              <div className="relative min-w-0 flex-1">
                <MovePopover ctx={ctx} item={item} edit={target} structural={translationStructural} translation />
                <CueField
                  edit={target}
                  content={translation?.content ?? ""}
                  shown={shownTranslation}
                  label="Translation text"
                />
              </div>
              {cue.clauseGroupId &&
                (translating ? (
                  <span role="status" aria-label="Translating" className="p-0.5">
                    <Loader2 className="size-4 animate-spin" aria-hidden />
                  </span>
                ) : (
                  <button
                    type="button"
                    aria-label="Re-translate this cue"
                    title="Re-translate this cue"
                    className="hover:bg-accent rounded p-0.5 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100 focus:opacity-100"
                    onClick={() => ctx.retranslate(item)}
                  >
                    <ButtonIcon live={everEngaged.current} icon={Languages} />
                  </button>
                ))}
            </div>
          )}
          <div className="text-muted-foreground mt-0.5 px-1 text-[11px] tabular-nums" data-readout="">
            <span className={red(warning.isSourceOverLimit)}>{sourceChars} chars</span>
            {item.translationTrackId && (
              <>
                {" → "}
                <span className={red(warning.isTranslationOverLimit)}>{translationChars} chars</span>
              </>
            )}
            {" · "}
            <span className={red(warning.isDurationOutOfRange)}>{ms} ms</span>
          </div>
        </div>
      </div>
      {/* On the edge to the next row, over the two rows' padding: shown on hover, they must not move the rows below. */}
      {showDividers && (
        <div className="absolute inset-x-0 -bottom-2.5 flex justify-center gap-2 text-[11px] leading-4">
          {caps.canMergeDown && (
            <button
              type="button"
              className="bg-background hover:bg-accent rounded border px-2"
              onClick={() => {
                const mapping = ctx.mappingOf(item.trackId);
                const config = mapping?.translationLanguage ? ctx.configFor(mapping.translationLanguage) : null;
                void structural(() => mergeCueDown(editTarget(ctx, item), config));
              }}
            >
              Merge with next cue
            </button>
          )}
          {caps.canAddLine && (
            <button
              type="button"
              className="bg-background hover:bg-accent rounded border px-2"
              onClick={() => void structural(() => addCueBelow(editTarget(ctx, item)))}
            >
              Add blank cue here
            </button>
          )}
        </div>
      )}
    </div>
  );
}

/** "Move to previous cue" and "Move to next cue" over a field while part of its text is selected. */
function MovePopover(props: {
  ctx: RowContext;
  item: CueListItem;
  edit: InlineEdit;
  structural: ReturnType<typeof useStructural>;
  translation?: boolean;
}) {
  const { ctx, item, edit, translation } = props;
  if (!edit.editing) return null;
  const trackId = translation ? item.translationTrackId : item.trackId;
  const cueId = translation ? item.translationElement?.id : item.element.id;
  const { start, end } = edit.selection;
  // Only a selection of part of the text moves.
  if (!trackId || !cueId || start === end) return null;
  const cues = ctx.core.subtitle.getCuesForTrack(trackId);
  const height = ctx.core.project.getActiveOrNull()?.settings.canvasSize.height ?? 1080;
  const operands = translation
    ? translationOperands(ctx.core.subtitle.getCuesForTrack(item.trackId), cues, height).elements
    : cues;
  const offer = moveOffer(operands, cueId, edit.selection, edit.draft.length);
  if (!offer.previous && !offer.next) return null;
  const move = (direction: MoveDirection) => {
    const text = edit.draft;
    const selection = { start: toScalarPosition(text, start), end: toScalarPosition(text, end) };
    const sourceTrackId = translation ? item.trackId : undefined;
    void props
      .structural(
        () => movePart({ core: ctx.core, trackId, cueId, sourceTrackId }, selection, direction),
        translation ? "[subtitle] translation partial move" : "[subtitle] partial move",
        { trackId, cueId },
      )
      .then((result) => {
        // Editing goes on in this cue's remaining text.
        const mine = result ? ctx.core.subtitle.getCue(cueId) : null;
        if (mine) edit.restart(mine.content ?? "", direction === "previous" ? "start" : "end");
      });
  };
  return (
    <div className="bg-popover absolute z-10 -mt-8 flex gap-1 rounded-md border p-1 text-xs shadow-sm">
      {offer.previous && (
        <button
          type="button"
          className="hover:bg-accent rounded px-2 py-0.5"
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => move("previous")}
        >
          Move to previous cue
        </button>
      )}
      {offer.next && (
        <button
          type="button"
          className="hover:bg-accent rounded px-2 py-0.5"
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => move("next")}
        >
          Move to next cue
        </button>
      )}
    </div>
  );
}

export const CaptionRow = memo(CaptionRowView);
