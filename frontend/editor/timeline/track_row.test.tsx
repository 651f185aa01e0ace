import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { AudioElement, TimelineTrack } from "../../editor_core/model";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, mediaAsset, textTrack } from "../../editor_core/testing/fixtures";
import type { BlockView } from "./element_block";
import { createGestureStore, showGesture, type LiveBlock } from "./gesture_view";
import { TrackRow, type RowCallbacks } from "./track_row";

const clip: AudioElement = {
  id: "au",
  name: "voice.wav",
  type: "audio",
  sourceType: "upload",
  mediaId: "m",
  startTime: 0,
  duration: 2,
  trimStart: 0,
  trimEnd: 0,
};
const audioTrack: TimelineTrack = { id: "a1", name: "Audio", type: "audio", muted: true, elements: [clip] };
// Unresolved, so the block shows its name instead of reading a waveform.
const voice = mediaAsset({
  id: "m",
  name: "voice.wav",
  type: "audio",
  sourceStatus: "unresolved",
  audioStreamCount: 1,
});

function renderRow(track: TimelineTrack, gesture = createGestureStore()) {
  const { core } = editorWith([textTrack("t", [cue("hello", 0, 1)]), mainTrack(), audioTrack]);
  const callbacks: RowCallbacks = {
    onMouseDown: vi.fn(),
    onResizeMouseDown: vi.fn(),
    onToggleMuted: vi.fn(),
    onTrackMenu: vi.fn(),
  };
  const view: BlockView = {
    projectId: "p1",
    selection: core.selection,
    textOptions: { stripTrailingClausePunctuation: false },
    sources: {} as BlockView["sources"],
    muteShortcut: undefined,
    gesture,
  };
  const rowOf = (shown: TimelineTrack) => (
    <TrackRow
      track={shown}
      top={0}
      zoomLevel={1}
      window={{ startTime: 0, endTime: 100 }}
      assets={[voice]}
      callbacks={callbacks}
      view={view}
    />
  );
  const row = render(rowOf(track));
  const menu = (target: Element) => {
    fireEvent.contextMenu(target);
    return screen.getAllByRole("menuitem").map((m) => m.textContent);
  };
  return { row, callbacks, menu, rerender: (shown: TimelineTrack) => row.rerender(rowOf(shown)) };
}

describe("timeline context menus", () => {
  it("a cue has no menu of its own: a right click on it offers its text track's items", () => {
    const track = textTrack("t", [cue("hello", 0, 1)]);
    const { row, callbacks, menu } = renderRow(track);
    expect(menu(row.getByLabelText("Cue hello"))).toEqual(["Hide track", "Delete track"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete track" }));
    expect(callbacks.onTrackMenu).toHaveBeenCalledWith(track, "Delete track");
  });

  it("an element with sound offers Unmute alone, and its track offers its own items", () => {
    const { row, callbacks, menu } = renderRow({ ...audioTrack, elements: [{ ...clip, muted: true }] });
    expect(menu(row.getByLabelText("voice.wav"))).toEqual(["Unmute"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Unmute" }));
    expect(callbacks.onToggleMuted).toHaveBeenCalledOnce();
    expect(callbacks.onTrackMenu).not.toHaveBeenCalled();
    expect(menu(row.getByRole("group", { name: "Audio" }))).toEqual(["Unmute track", "Delete track"]);
  });
});

describe("a moved block", () => {
  it("is shifted while dragged and, once released, drawn as the committed cue will be", () => {
    const gesture = createGestureStore();
    const { row, rerender } = renderRow(textTrack("t", [cue("hello", 1, 1)]), gesture);
    const block = () => row.getByLabelText("Cue hello");
    const live: LiveBlock = { trackId: "t", elementId: "hello", startTime: 3, duration: 1, offsetY: 4 };
    act(() => showGesture(gesture, { live }));
    // 50 px a second: the box stays at 1 s and is drawn 2 s (100 px) later.
    expect([block().style.left, block().style.transform, block().style.zIndex]).toEqual([
      "50px",
      "translate(100px, 4px)",
      "10",
    ]);
    act(() => showGesture(gesture, { live: { ...live, offsetY: 0, settled: true } }));
    const released = block().getAttribute("style");
    expect(block().style.left).toBe("150px");
    rerender(textTrack("t", [cue("hello", 3, 1)]));
    act(() => showGesture(gesture, { live: null }));
    expect(block().getAttribute("style")).toBe(released);
  });
});
