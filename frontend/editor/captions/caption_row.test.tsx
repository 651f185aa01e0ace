import { act, fireEvent, render } from "@testing-library/react";
import { Profiler } from "react";
import { describe, expect, it, vi } from "vitest";
import { SelectionManager } from "../../editor_core/selection_manager";
import type { SubtitleSignal } from "../../editor_core/subtitles/subtitle_signal";
import { cue } from "../../editor_core/testing/fixtures";
import { CaptionRow, type CaptionRowProps } from "./caption_row";
import type { CueListItem } from "./cue_list";
import type { RowContext } from "./row_context";
import { sharedGraphemeCounter } from "./cue_warnings";
import { SearchText } from "./marked_text";
import { ActiveCue } from "./use_follow_playback";

const NO_WARNING = {
  isSourceOverLimit: false,
  isTranslationOverLimit: false,
  isDurationOutOfRange: false,
  hasWarning: false,
};

/** A row's context over the given parts of the core. */
function rowContext(core: Record<string, unknown>): RowContext {
  return {
    core: { selection: new SelectionManager(), ...core },
    frameDuration: () => 0.04,
    timelineEnd: () => 10,
    textOptions: { stripTrailingClausePunctuation: false },
    active: new ActiveCue(),
    drafts: new Map(),
  } as unknown as RowContext;
}

describe("caption row capabilities", () => {
  it("asks once on focus, not per typed key, and again after a structural change", async () => {
    const track = [cue("a", 0, 2, { content: "Hello" }), cue("b", 2, 2, { content: "there" })];
    const listeners = new Set<(signal: SubtitleSignal) => void>();
    const emit = (signal: SubtitleSignal) => listeners.forEach((fn) => fn(signal));
    const getCueCapabilities = vi.fn(async () => ({ canMergeDown: true, canAddLine: true }));
    const ctx = rowContext({
      native: { getCueCapabilities },
      subtitle: {
        getCuesForTrack: () => track,
        subscribe: (_: unknown, fn: (signal: SubtitleSignal) => void) => {
          listeners.add(fn);
          return () => listeners.delete(fn);
        },
      },
    });
    const props = (content: string): CaptionRowProps => {
      const item: CueListItem = { index: 1, element: { ...track[0], content }, trackId: "t" };
      return {
        item,
        ctx,
        warning: NO_WARNING,
        translating: false,
      };
    };
    const view = render(<CaptionRow {...props("Hello")} />);
    await act(async () => {
      fireEvent.focus(view.getByLabelText("Cue 1"));
    });
    expect(getCueCapabilities).toHaveBeenCalledTimes(1);
    expect(view.getByText("Merge with next cue")).toBeTruthy();

    // Live typing gives the row a new item with the draft as content, key after key.
    for (const typed of ["Hello t", "Hello th", "Hello the"])
      await act(async () => view.rerender(<CaptionRow {...props(typed)} />));
    expect(getCueCapabilities).toHaveBeenCalledTimes(1);

    // Another track's timing change asks nothing; this track's asks again.
    await act(async () => emit({ kind: "timing-edit", trackIds: ["other"], cueIds: ["x"] }));
    expect(getCueCapabilities).toHaveBeenCalledTimes(1);
    // Asked once for changes in one frame, after that frame.
    await act(async () => {
      emit({ kind: "timing-edit", trackIds: ["t"], cueIds: ["b"] });
      emit({ kind: "structural", trackIds: ["t"] });
    });
    expect(getCueCapabilities).toHaveBeenCalledTimes(1);
    await act(() => new Promise((frame) => requestAnimationFrame(frame)));
    expect(getCueCapabilities).toHaveBeenCalledTimes(2);
  });
});

/** Three rows under one search text, each in a profiler that notes its renders. */
function threeRows() {
  const cues = ["a", "b", "c"].map((id, i) => cue(id, i * 2, 2, { content: `harbour ${id}` }));
  const items = cues.map((element, i) => ({ index: i + 1, element, trackId: "t" }));
  const selection = new SelectionManager();
  const active = new ActiveCue();
  const ctx = {
    core: {
      selection,
      native: { getCueCapabilities: async () => ({ canMergeDown: false, canAddLine: false }) },
      subtitle: { subscribe: () => () => undefined, getCuesForTrack: () => cues },
    },
    frameDuration: () => 0.04,
    timelineEnd: () => 10,
    textOptions: { stripTrailingClausePunctuation: false },
    active,
    drafts: new Map(),
  } as unknown as RowContext;
  const renders: string[] = [];
  const rows = (search: string) => (
    <SearchText.Provider value={search}>
      {items.map((item) => (
        <Profiler key={item.element.id} id={item.element.id} onRender={(id) => renders.push(id)}>
          <CaptionRow item={item} ctx={ctx} warning={NO_WARNING} translating={false} />
        </Profiler>
      ))}
    </SearchText.Provider>
  );
  const view = render(rows(""));
  return { cues, selection, active, renders, view, rows };
}

describe("caption row selection and playback", () => {
  it("re-renders only the rows whose selected state changed", () => {
    const { cues, selection, renders, view } = threeRows();
    const tinted = () =>
      cues.filter((c) => view.getByLabelText(`Cue ${cues.indexOf(c) + 1}`).className.includes("bg-accent"));
    renders.length = 0;
    act(() => selection.select({ trackId: "t", elementId: "a" }));
    expect(renders).toEqual(["a"]);
    act(() => selection.select({ trackId: "t", elementId: "b" }));
    expect(renders.sort()).toEqual(["a", "a", "b"]);
    expect(tinted().map((c) => c.id)).toEqual(["b"]);
    renders.length = 0;
    act(() => selection.select({ trackId: "other", elementId: "x" }));
    expect(renders).toEqual(["b"]);
  });

  it("moves the active mark by re-rendering only the row it leaves and the row it reaches", () => {
    const { active, renders, view } = threeRows();
    const marked = () =>
      [...view.container.querySelectorAll("[data-active]")].map((r) => r.getAttribute("data-cue-row"));
    renders.length = 0;
    act(() => active.set("a"));
    expect(renders).toEqual(["a"]);
    expect(marked()).toEqual(["a"]);
    renders.length = 0;
    act(() => active.set("c"));
    expect(renders.sort()).toEqual(["a", "c"]);
    expect(marked()).toEqual(["c"]);
    renders.length = 0;
    act(() => active.set("c"));
    act(() => active.set(null));
    expect(renders).toEqual(["c"]);
    expect(marked()).toEqual([]);
  });
});

describe("caption row search marks", () => {
  it("marks each typed search text in every row without rendering the rows again", () => {
    const { view, rows } = threeRows();
    // Only the marked texts follow the search: the rows' own render (which counts their characters)
    // does not run, not even for the first key.
    const rowRenders = vi.spyOn(sharedGraphemeCounter, "count");
    for (const search of ["h", "ha", "harb", "harbour c"]) {
      act(() => view.rerender(rows(search)));
      const marks = [...view.container.querySelectorAll("mark")].map((m) => m.textContent);
      expect(marks).toEqual(search === "harbour c" ? ["harbour c"] : [search, search, search]);
    }
    expect(rowRenders).not.toHaveBeenCalled();
    rowRenders.mockRestore();
  });
});

describe("caption row options", () => {
  it("mounts its menu at the row's first focus, keeps the focus on the button and opens by keyboard", async () => {
    const { view } = threeRows();
    const options = () => view.getAllByLabelText("Cue options")[2];
    // Not engaged yet: a plain button, no menu behind it.
    expect(options().getAttribute("data-state")).toBeNull();
    await act(async () => options().focus());
    expect(options().getAttribute("data-state")).toBe("closed");
    expect(document.activeElement).toBe(options());
    // The other rows stay plain.
    expect(view.getAllByLabelText("Cue options")[0].getAttribute("data-state")).toBeNull();
    await act(async () => {
      fireEvent.keyDown(options(), { key: "Enter" });
    });
    expect(view.getByRole("menuitem", { name: "Delete cue" })).toBeTruthy();
  });
});

describe("caption row field height", () => {
  it("grows with typed text without first resizing the field; a deleted character measures it afresh", async () => {
    const ctx = rowContext({
      native: { getCueCapabilities: vi.fn(async () => ({ canMergeDown: false, canAddLine: false })) },
      subtitle: { getCuesForTrack: () => [], subscribe: () => () => undefined },
      timeline: { updateElements: vi.fn() },
    });
    const item: CueListItem = { index: 1, element: cue("a", 0, 2, { content: "harbour" }), trackId: "t" };
    const view = render(<CaptionRow item={item} ctx={ctx} warning={NO_WARNING} translating={false} />);
    await act(async () => view.getByLabelText("Cue text").focus());
    const field = view.getByLabelText("Cue text") as HTMLTextAreaElement;
    // The text's height as laid out: one line up to 10 characters, two beyond or with a line break.
    const heights: string[] = [];
    let height = "";
    Object.defineProperty(field, "scrollHeight", {
      get: () => (field.value.length > 10 || field.value.includes("\n") ? 40 : 20),
    });
    Object.defineProperty(field, "clientHeight", { get: () => parseFloat(height) || 20 });
    Object.defineProperty(field.style, "height", {
      get: () => height,
      set: (value: string) => heights.push((height = value)),
    });
    const type = (value: string) => {
      heights.length = 0;
      fireEvent.change(field, { target: { value } });
      return [...heights];
    };
    expect(type("harbour l")).toEqual([]);
    expect(type("harbour lig")).toEqual(["40px"]);
    expect(type("harbour ligh")).toEqual([]);
    expect(type("harbour")).toEqual(["auto", "20px"]);
    expect(type("harbour\nli")).toEqual(["40px"]);
    expect(type("harbour li")).toEqual(["auto", "20px"]);
  });
});
