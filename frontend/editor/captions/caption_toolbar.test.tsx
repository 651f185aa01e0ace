import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { EditorCore } from "../../editor_core/editor_core";
import { CaptionToolbar, type ToolbarProps } from "./caption_toolbar";

const core = {
  command: { subscribe: () => () => undefined, canUndo: () => false, canRedo: () => false },
} as unknown as EditorCore;

function toolbar(props: Partial<ToolbarProps> = {}): ToolbarProps {
  return {
    core,
    search: "",
    onSearch: () => undefined,
    onSearchFocus: () => undefined,
    listedCount: 0,
    onReplace: () => undefined,
    onReplaceAll: () => undefined,
    warningCount: 0,
    warningsOpen: false,
    onToggleWarnings: () => undefined,
    ...props,
  };
}

describe("caption toolbar search", () => {
  it("reports every typed text and clears the field with its button", () => {
    const onSearch = vi.fn();
    render(<CaptionToolbar {...toolbar({ onSearch })} />);
    const field = screen.getByLabelText<HTMLInputElement>("Search");
    expect(screen.queryByLabelText("Clear search")).toBeNull();
    fireEvent.change(field, { target: { value: "h" } });
    fireEvent.change(field, { target: { value: "ha" } });
    expect(onSearch.mock.calls).toEqual([["h"], ["ha"]]);

    fireEvent.click(screen.getByLabelText("Clear search"));
    expect(field.value).toBe("");
    expect(onSearch).toHaveBeenLastCalledWith("");
    expect(screen.queryByLabelText("Clear search")).toBeNull();
  });

  it("never writes the field's value attribute while the list answers the keys", () => {
    const onSearch = vi.fn();
    const { rerender } = render(<CaptionToolbar {...toolbar({ onSearch })} />);
    const field = screen.getByLabelText<HTMLInputElement>("Search");
    fireEvent.change(field, { target: { value: "h" } });
    rerender(<CaptionToolbar {...toolbar({ onSearch, search: "h", listedCount: 40 })} />);

    const changes = new MutationObserver(() => undefined);
    changes.observe(field, { attributes: true });
    for (const [text, listed] of [
      ["ha", 12],
      ["har", 12],
      ["harbour b", 3],
    ] as const) {
      fireEvent.change(field, { target: { value: text } });
      rerender(<CaptionToolbar {...toolbar({ onSearch, search: text, listedCount: listed })} />);
    }
    expect(changes.takeRecords().filter((r) => r.attributeName === "value")).toEqual([]);
    expect(field.value).toBe("harbour b");
    expect(screen.getByLabelText("Clear search")).toBeTruthy();
  });
});
