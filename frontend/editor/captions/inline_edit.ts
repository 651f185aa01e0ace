// The inline edit of one text field: the draft, the text from when editing
// began and the field's selection. The caption list and dubbing mode share it.
import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";

export interface InlineEditOptions {
  /** Every change of the draft, for live updates. */
  onChange?(draft: string): void;
  /** When editing ends by blur: the text from when it began and the draft. */
  onCommit?(rawInitial: string, rawDraft: string): void;
  /** Escape puts the initial text back before blurring (dubbing); here off, Escape commits. */
  cancelOnEscape?: boolean;
}

export interface InlineEdit {
  editing: boolean;
  draft: string;
  /** The field's selection in UTF-16 offsets of its value, as of the last render (a caret move alone renders nothing). */
  selection: { start: number; end: number };
  fieldRef: React.RefObject<HTMLTextAreaElement | null>;
  begin(content: string, event?: MouseEvent): void;
  beginFocus(content: string): void;
  /** Replaces the draft and initial text (after a move of text into this cue) and focuses the field. */
  restart(content: string, caret: "start" | "end"): void;
  handleChange(event: ChangeEvent<HTMLTextAreaElement>): void;
  handleBlur(): void;
  handleKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void;
  handleSelect(): void;
  reset(): void;
}

/** The text offset under a pointer inside an element, found by walking its text nodes. */
export function textOffsetAt(element: Element, x: number, y: number): number | null {
  const doc = element.ownerDocument as Document & {
    caretRangeFromPoint?(x: number, y: number): Range | null;
  };
  const range = doc.caretRangeFromPoint?.(x, y);
  if (!range || !element.contains(range.startContainer)) return null;
  let offset = 0;
  const walker = doc.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node === range.startContainer) return offset + range.startOffset;
    offset += node.textContent?.length ?? 0;
  }
  return null;
}

export function useInlineEdit(options: InlineEditOptions = {}): InlineEdit {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState("");
  const [selection, setSelection] = useState({ start: 0, end: 0 });
  // What the state holds, compared before setting: a set of the same value may still render once.
  const selectionRef = useRef(selection);
  const select = useCallback((next: { start: number; end: number }) => {
    selectionRef.current = next;
    setSelection(next);
  }, []);
  const initial = useRef<string | null>(null);
  const draftRef = useRef("");
  const editingRef = useRef(false);
  const fieldRef = useRef<HTMLTextAreaElement | null>(null);
  const cancelled = useRef(false);
  const opts = useRef(options);
  opts.current = options;

  const start = useCallback((content: string) => {
    if (editingRef.current) return false;
    editingRef.current = true;
    initial.current = content;
    draftRef.current = content;
    cancelled.current = false;
    setDraft(content);
    setEditing(true);
    return true;
  }, []);

  // The field takes the focus in the commit that shows it, not a frame later:
  // until then the focus would sit on the page, and a key pressed in between
  // (the next Tab, the first letter typed) would land outside the field.
  const focusRequest = useRef<{ caret: number | null } | null>(null);
  const [focusRequests, setFocusRequests] = useState(0);
  const focusAt = useCallback((caret: number | null) => {
    focusRequest.current = { caret };
    setFocusRequests((n) => n + 1);
  }, []);
  useLayoutEffect(() => {
    const request = focusRequest.current;
    const field = fieldRef.current;
    if (!request || !field) return;
    focusRequest.current = null;
    field.focus();
    const at = request.caret ?? field.value.length;
    field.setSelectionRange(at, at);
    select({ start: at, end: at });
  }, [focusRequests, editing, select]);

  const begin = useCallback(
    (content: string, event?: MouseEvent) => {
      const caret = event ? textOffsetAt(event.currentTarget, event.clientX, event.clientY) : null;
      if (start(content)) focusAt(caret);
    },
    [start, focusAt],
  );

  const beginFocus = useCallback(
    (content: string) => {
      if (start(content)) focusAt(null);
    },
    [start, focusAt],
  );

  const restart = useCallback(
    (content: string, caret: "start" | "end") => {
      editingRef.current = true;
      initial.current = content;
      draftRef.current = content;
      setDraft(content);
      setEditing(true);
      focusAt(caret === "start" ? 0 : content.length);
    },
    [focusAt],
  );

  const end = useCallback(() => {
    editingRef.current = false;
    setEditing(false);
    select({ start: 0, end: 0 });
  }, [select]);

  const handleChange = useCallback((event: ChangeEvent<HTMLTextAreaElement>) => {
    draftRef.current = event.target.value;
    setDraft(event.target.value);
    opts.current.onChange?.(event.target.value);
  }, []);

  const handleBlur = useCallback(() => {
    if (!editingRef.current) return;
    const before = initial.current;
    end();
    initial.current = null;
    if (before !== null) opts.current.onCommit?.(before, draftRef.current);
  }, [end]);

  const handleSelect = useCallback(() => {
    const field = fieldRef.current;
    if (!field) return;
    const { selectionStart: start, selectionEnd: end } = field;
    // A caret moved by typing (each key's select and keyup) renders nothing: only a range, what the
    // readers act on, or the change to or from one is kept. The caret itself is read from the field.
    const current = selectionRef.current;
    if ((current.start === start && current.end === end) || (start === end && current.start === current.end)) return;
    select({ start, end });
  }, [select]);

  const handleKeyDown = useCallback((event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      if (opts.current.cancelOnEscape && initial.current !== null) {
        draftRef.current = initial.current;
        setDraft(initial.current);
        opts.current.onChange?.(initial.current);
      }
      fieldRef.current?.blur();
    } else if (event.key === "Enter" && !event.shiftKey && !event.defaultPrevented) {
      event.preventDefault();
      fieldRef.current?.blur();
    }
  }, []);

  const reset = useCallback(() => {
    initial.current = null;
    end();
  }, [end]);

  const field = fieldRef.current;
  return {
    editing,
    draft,
    selection:
      selection.start === selection.end && editing && field
        ? { start: field.selectionStart, end: field.selectionEnd }
        : selection,
    fieldRef,
    begin,
    beginFocus,
    restart,
    handleChange,
    handleBlur,
    handleKeyDown,
    handleSelect,
    reset,
  };
}
