import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { cue } from "../../editor_core/testing/fixtures";
import { SubtitleOverlay } from "./subtitle_overlay";
import { TimeField } from "./time_field";
import type { ShownCue } from "./presentation_cues";

describe("TimeField", () => {
  it("refuses 00:00:10:45 at 30 fps, marks it and keeps editing; Enter on a good code seeks once", () => {
    const onTimeChange = vi.fn();
    render(<TimeField time={3} duration={60} fps={30} onTimeChange={onTimeChange} />);
    fireEvent.click(screen.getByTitle("Click to edit time"));
    const input = screen.getByLabelText("Current time") as HTMLInputElement;
    expect(input.value).toBe("00:00:03:00");
    fireEvent.change(input, { target: { value: "00:00:10:45" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(input.getAttribute("aria-describedby") as string)?.textContent).toBe(
      "hh:mm:ss:ff, frames below 30",
    );
    expect(onTimeChange).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "00:00:10:15" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onTimeChange).toHaveBeenCalledTimes(1);
    expect(onTimeChange).toHaveBeenCalledWith({ time: 10.5 });
    expect(screen.queryByLabelText("Current time")).toBeNull();
  });

  it("leaves on Escape without a change and has no title when disabled", () => {
    const onTimeChange = vi.fn();
    const { rerender } = render(<TimeField time={0} fps={25} onTimeChange={onTimeChange} />);
    fireEvent.click(screen.getByTitle("Click to edit time"));
    fireEvent.keyDown(screen.getByLabelText("Current time"), { key: "Escape" });
    expect(onTimeChange).not.toHaveBeenCalled();
    rerender(<TimeField time={0} fps={25} onTimeChange={onTimeChange} disabled />);
    expect(screen.getByRole("button").getAttribute("title")).toBeNull();
  });
});

describe("SubtitleOverlay", () => {
  function setup(visible: ShownCue[]) {
    let tick: () => void = () => {};
    const query = vi.fn(() => visible);
    const props = {
      tracks: [{ id: "s", name: "S", type: "text" as const, elements: [] }],
      getCurrentTime: () => 1,
      getVisibleSubtitles: query,
      canvasWidth: 1920,
      canvasHeight: 1080,
      videoAreaWidth: 960,
      videoAreaHeight: 540,
      active: true,
      onTimeUpdate: (cb: () => void) => {
        tick = cb;
        return () => {};
      },
      onSubtitleChange: () => () => {},
      cueTextOptions: { stripTrailingClausePunctuation: true },
      translationTrackIds: new Set<string>(),
      displayMode: "both" as const,
    };
    const view = render(<SubtitleOverlay {...props} />);
    return { view, tick: () => act(() => tick()), query, props };
  }

  it("writes the stripped text as a text node and leaves the nodes alone on a tick without change", () => {
    const { view, tick, query } = setup([cue("a", 0, 2, { content: "<b>Hello</b>,", fontSize: 65 })]);
    const node = view.container.querySelector("[data-cue-id=a]") as HTMLElement;
    expect(node.textContent).toBe("<b>Hello</b>");
    expect(node.querySelector("b")).toBeNull();
    expect(node.style.fontSize).toBe("32.5px");
    const text = node.firstChild;
    const setProperty = vi.spyOn(CSSStyleDeclaration.prototype, "setProperty");
    tick();
    expect(query).toHaveBeenCalledTimes(2);
    expect(setProperty).not.toHaveBeenCalled();
    expect(node.firstChild).toBe(text);
    setProperty.mockRestore();
  });

  it("keeps its nodes when the tracks are a new list with the same shown tracks", () => {
    const { view, props } = setup([cue("a", 0, 2)]);
    const node = view.container.querySelector("[data-cue-id=a]");
    view.rerender(<SubtitleOverlay {...props} tracks={[{ ...props.tracks[0], elements: [] }]} />);
    expect(view.container.querySelector("[data-cue-id=a]")).toBe(node);
    const other = { id: "t", name: "T", type: "text" as const, elements: [] };
    view.rerender(<SubtitleOverlay {...props} tracks={[props.tracks[0], other]} />);
    expect(props.getVisibleSubtitles).toHaveBeenLastCalledWith({ trackIds: ["s", "t"], time: 1 });
  });

  it("draws one plate behind two cues of one group, and none when hidden", () => {
    const grey = { backgroundColor: "#808080", clauseGroupId: "g" };
    const { view, props } = setup([cue("a", 0, 2, grey), cue("b", 0, 2, { ...grey, backgroundColor: "transparent" })]);
    const plates = view.container.querySelectorAll("[data-plate]");
    expect(plates).toHaveLength(1);
    expect((plates[0] as HTMLElement).style.backgroundColor).toBe("rgb(128, 128, 128)");
    expect(view.container.querySelector("[data-subtitle-overlay]")?.firstChild).toBe(plates[0]);
    for (const id of ["a", "b"])
      expect((view.container.querySelector(`[data-cue-id=${id}]`) as HTMLElement).style.backgroundColor).toBe(
        "transparent",
      );
    view.rerender(<SubtitleOverlay {...props} displayMode="hidden" />);
    expect(view.container.querySelectorAll("[data-cue-id], [data-plate]")).toHaveLength(0);
  });
});
