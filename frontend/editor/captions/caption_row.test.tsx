import { act, fireEvent, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { cue } from "../../editor_core/testing/fixtures";
import { CaptionRow, type CaptionRowProps } from "./caption_row";
import type { CueListItem } from "./cue_list";
import type { RowContext } from "./row_context";

const NO_WARNING = {
  isSourceOverLimit: false,
  isTranslationOverLimit: false,
  isDurationOutOfRange: false,
  hasWarning: false,
};

describe("caption row capabilities", () => {
  it("asks once on focus, not per typed key, and again after a structural change", async () => {
    const track = [cue("a", 0, 2, { content: "Hello" }), cue("b", 2, 2, { content: "there" })];
    const getCueCapabilities = vi.fn(async () => ({ canMergeDown: true, canAddLine: true }));
    const ctx = {
      core: { native: { getCueCapabilities }, subtitle: { getCuesForTrack: () => track } },
      frameDuration: () => 0.04,
      timelineEnd: () => 10,
      textOptions: { stripTrailingClausePunctuation: false },
      drafts: new Map(),
    } as unknown as RowContext;
    const props = (content: string, trackCues: number): CaptionRowProps => {
      const item: CueListItem = { index: 1, element: { ...track[0], content }, trackId: "t" };
      return {
        item,
        ctx,
        search: "",
        warning: NO_WARNING,
        active: false,
        selected: false,
        matched: false,
        translating: false,
        trackCues,
      };
    };
    const view = render(<CaptionRow {...props("Hello", 0)} />);
    await act(async () => {
      fireEvent.focus(view.getByLabelText("Cue 1"));
    });
    expect(getCueCapabilities).toHaveBeenCalledTimes(1);
    expect(view.getByText("Merge with next cue")).toBeTruthy();

    // Live typing gives the row a new item with the draft as content, key after key.
    for (const typed of ["Hello t", "Hello th", "Hello the"])
      await act(async () => view.rerender(<CaptionRow {...props(typed, 0)} />));
    expect(getCueCapabilities).toHaveBeenCalledTimes(1);

    await act(async () => view.rerender(<CaptionRow {...props("Hello the", 1)} />));
    expect(getCueCapabilities).toHaveBeenCalledTimes(2);
  });
});
