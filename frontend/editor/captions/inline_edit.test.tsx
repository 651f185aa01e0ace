import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useInlineEdit, type InlineEdit } from "./inline_edit";

let edit: InlineEdit;
const commits: [string, string][] = [];

function Field({ content }: { content: string }) {
  edit = useInlineEdit({ onCommit: (initial, draft) => commits.push([initial, draft]) });
  if (edit.editing)
    return (
      <textarea
        aria-label="field"
        ref={edit.fieldRef}
        value={edit.draft}
        onChange={edit.handleChange}
        onBlur={edit.handleBlur}
        onKeyDown={edit.handleKeyDown}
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
});
