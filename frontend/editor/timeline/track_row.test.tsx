import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { AudioElement, TimelineTrack } from "../../editor_core/model";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, mediaAsset, textTrack } from "../../editor_core/testing/fixtures";
import type { BlockView } from "./element_block";
import { createGestureStore } from "./gesture_view";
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

function renderRow(track: TimelineTrack) {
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
    gesture: createGestureStore(),
  };
  const row = render(
    <TrackRow
      track={track}
      top={0}
      zoomLevel={1}
      window={{ startTime: 0, endTime: 100 }}
      assets={[voice]}
      callbacks={callbacks}
      view={view}
    />,
  );
  const menu = (target: Element) => {
    fireEvent.contextMenu(target);
    return screen.getAllByRole("menuitem").map((m) => m.textContent);
  };
  return { row, callbacks, menu };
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
