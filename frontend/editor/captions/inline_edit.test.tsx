import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useInlineEdit, type InlineEdit } from "./inline_edit";

let edit: InlineEdit;
let renders = 0;
const commits: [string, string][] = [];

function Field({ content }: { content: string }) {
  edit = useInlineEdit({ onCommit: (initial, draft) => commits.push([initial, draft]) });
  renders++;
  if (edit.editing)
    return (
      <textarea
        aria-label="field"
        ref={edit.fieldRef}
        value={edit.draft}
        onChange={edit.handleChange}
        onBlur={edit.handleBlur}
        onKeyDown={edit.handleKeyDown}
        onSelect={edit.handleSelect}
        onKeyUp={edit.handleSelect}
      />
    );
  return <div tabIndex={0} aria-label="shown" onFocus={() => edit.beginFocus(content)} />;
}

describe("inline edit", () => {
  afterEach(() => vi.restoreAllMocks());

  it("the field holds the focus as soon as editing begins, without waiting for a frame", () => {
    // Frames that never come: the webview under load gives them late.
    vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
    render(<Field content="morning light" />);
    act(() => screen.getByLabelText("shown").focus());
    const field = screen.getByLabelText("field") as HTMLTextAreaElement;
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([13, 13]);
    expect(edit.selection).toEqual({ start: 13, end: 13 });

    act(() => edit.restart("light", "start"));
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe("light");
    expect(field.selectionStart).toBe(0);

    fireEvent.change(field, { target: { value: "light zz" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(commits).toEqual([["light", "light zz"]]);
  });

  it("a caret moved by typing renders nothing more; a selected range renders and is reported", () => {
    render(<Field content="harbour" />);
    act(() => screen.getByLabelText("shown").focus());
    const field = screen.getByLabelText("field") as HTMLTextAreaElement;
    const typed = () => {
      const before = renders;
      fireEvent.change(field, { target: { value: field.value + "s" } });
      field.setSelectionRange(field.value.length, field.value.length);
      fireEvent.select(field);
      fireEvent.keyUp(field, { key: "s" });
      return renders - before;
    };
    expect(typed()).toBe(1);
    expect(edit.selection).toEqual({ start: 8, end: 8 });

    field.setSelectionRange(2, 5);
    const before = renders;
    fireEvent.select(field);
    expect(renders - before).toBe(1);
    expect(edit.selection).toEqual({ start: 2, end: 5 });
    fireEvent.keyUp(field, { key: "Shift" });
    expect(renders - before).toBe(1);

    field.setSelectionRange(4, 4);
    fireEvent.select(field);
    expect(edit.selection).toEqual({ start: 4, end: 4 });
    fireEvent.blur(field);
  });
});
