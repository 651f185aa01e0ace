import { fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import type { EditorCore } from "../../editor_core/editor_core";
import type { MediaAsset } from "../../editor_core/model";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, mediaAsset, textTrack, videoElement } from "../../editor_core/testing/fixtures";
import { createGestureStore, showGesture, type GestureStore } from "./gesture_view";
import type { TimelineInteraction } from "./interaction_context";
import { useElementDrag } from "./use_element_drag";
import { useElementResize } from "./use_element_resize";
import { usePlayheadScrub } from "./use_playhead_scrub";
import { DROP_NOT_AUDIO, DROP_UNREADABLE, dropAudioFiles, type FileDropDeps } from "./use_timeline_file_drop";

// jsdom boxes are all zero, so client coordinates are content coordinates here.
function Blocks({
  core,
  ids = ["a", "b", "v"],
  gesture = createGestureStore(),
  autoScroll = { update: () => {}, stop: () => {} },
  snapping = false,
}: {
  core: EditorCore;
  ids?: string[];
  gesture?: GestureStore;
  autoScroll?: TimelineInteraction["onAutoScroll"];
  snapping?: boolean;
}) {
  const rowsRef = useRef<HTMLDivElement | null>(null);
  const ix: TimelineInteraction = {
    core,
    zoomLevel: 1,
    fps: 30,
    rowsRef,
    tracksScrollRef: rowsRef,
    snappingEnabled: snapping,
    setSnapPoint: (snapPoint) => showGesture(gesture, { snapPoint }),
    showLive: (live) => showGesture(gesture, { live }),
    carriesAudio: () => false,
    onAutoScroll: autoScroll,
  };
  const { onElementMouseDown } = useElementDrag(ix);
  const { onResizeMouseDown } = useElementResize(ix);
  const find = (id: string) => {
    for (const track of core.timeline.getTracks()) {
      const element = track.elements.find((e) => e.id === id);
      if (element) return { track, element };
    }
    throw new Error(id);
  };
  return (
    <div ref={rowsRef}>
      {ids.map((id) => (
        <span key={id}>
          <i
            data-testid={id}
            onMouseDown={(e) => {
              const { track, element } = find(id);
              onElementMouseDown(e, track, element);
            }}
          />
          <i
            data-testid={`${id}-left`}
            onMouseDown={(e) => {
              const { track, element } = find(id);
              onResizeMouseDown(e, track, element, "left");
            }}
          />
        </span>
      ))}
    </div>
  );
}

function setup() {
  // t: rows 0..25; a at 2..3 s (100..150 px), b at 6..7 s
  const { core } = editorWith([
    textTrack("t", [cue("a", 2, 1), cue("b", 6, 1)]),
    mainTrack([videoElement("v", { duration: 10 })]),
  ]);
  const view = render(<Blocks core={core} />);
  const el = (id: string) => view.getByTestId(id);
  const cueOf = (id: string) => core.timeline.getTrackById({ trackId: "t" })!.elements.find((e) => e.id === id)!;
  const press = (id: string, x: number, y: number, moves: [number, number][], button = 0) => {
    fireEvent.mouseDown(el(id), { clientX: x, clientY: y, button });
    for (const [mx, my] of moves) fireEvent.mouseMove(document, { clientX: mx, clientY: my });
    const [ux, uy] = moves.at(-1) ?? [x, y];
    fireEvent.mouseUp(document, { clientX: ux, clientY: uy });
  };
  return { core, cueOf, press };
}

describe("element drag and resize", () => {
  it("moves a cue to a new time as one undo entry, in a task after the release's paint", () => {
    vi.useFakeTimers();
    try {
      const { core, cueOf, press } = setup();
      press("a", 110, 10, [
        [150, 10],
        [210, 10],
      ]);
      expect(cueOf("a").startTime).toBe(2);
      vi.advanceTimersToNextFrame();
      expect(cueOf("a").startTime).toBe(2);
      vi.runOnlyPendingTimers();
      expect(cueOf("a").startTime).toBeCloseTo(4, 6);
      core.command.undo();
      expect(cueOf("a").startTime).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["a key", () => fireEvent.keyDown(window, { key: "z", ctrlKey: true })],
    ["a press", () => fireEvent.mouseDown(document.body)],
  ])("%s before the release is painted commits the move first", (_, input) => {
    const { core, cueOf, press } = setup();
    press("a", 110, 10, [[210, 10]]);
    expect(core.command.canUndo()).toBe(false);
    input();
    expect(cueOf("a").startTime).toBeCloseTo(4, 6);
    core.command.undo();
    expect(cueOf("a").startTime).toBe(2);
  });

  it("draws the dragged cue where the mouse has it and leaves the core alone until release", () => {
    vi.useFakeTimers();
    try {
      const { core } = editorWith([textTrack("t", [cue("a", 2, 1), cue("b", 6, 1)]), mainTrack()]);
      const gesture = createGestureStore();
      let follow: (() => void) | undefined;
      const autoScroll = {
        update: (_x: number, f?: () => void) => void (follow = f),
        stop: () => (follow = undefined),
      };
      const view = render(<Blocks core={core} gesture={gesture} autoScroll={autoScroll} />);
      const rows = view.container.firstElementChild as HTMLElement;
      const cueA = () => core.timeline.getTrackById({ trackId: "t" })!.elements.find((e) => e.id === "a")!;
      fireEvent.mouseDown(view.getByTestId("a"), { clientX: 110, clientY: 10, button: 0 });
      // The rows' place is read at the press; moves read no layout.
      const layout = vi.spyOn(Element.prototype, "getBoundingClientRect");
      fireEvent.mouseMove(document, { clientX: 150, clientY: 10 });
      fireEvent.mouseMove(document, { clientX: 160, clientY: 10 });
      // Moves are taken once per animation frame, the last one.
      expect(gesture.getState().live).toBeNull();
      vi.advanceTimersToNextFrame();
      expect(layout).not.toHaveBeenCalled();
      layout.mockRestore();
      expect(gesture.getState().live).toEqual({ trackId: "t", elementId: "a", startTime: 3, duration: 1, offsetY: 0 });
      expect(cueA().startTime).toBe(2);
      expect(core.command.canUndo()).toBe(false);
      // The mouse held at the edge while the view scrolls 60 px: the time follows the content.
      rows.scrollLeft = 60;
      follow!();
      expect(gesture.getState().live?.startTime).toBeCloseTo(4.2, 6);
      // A scroll of the user's own (the wheel) moves it on as well.
      rows.scrollLeft = 110;
      fireEvent.scroll(rows);
      fireEvent.mouseMove(document, { clientX: 160, clientY: 10 });
      vi.advanceTimersToNextFrame();
      expect(gesture.getState().live?.startTime).toBeCloseTo(5, 6);
      expect(cueA().startTime).toBe(2);
      fireEvent.mouseUp(document, { clientX: 160, clientY: 10 });
      // Released: drawn where it lands until the core has the move.
      expect(gesture.getState().live).toEqual({
        trackId: "t",
        elementId: "a",
        startTime: expect.closeTo(5, 6),
        duration: 1,
        offsetY: 0,
        settled: true,
      });
      expect(follow).toBeUndefined();
      expect(cueA().startTime).toBe(2);
      fireEvent.keyDown(window, { key: "Shift" });
      expect(gesture.getState().live).toBeNull();
      expect(cueA().startTime).toBeCloseTo(5, 6);
      core.command.undo();
      expect(cueA().startTime).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    // a's end on b's start (6 s): snapped, and a neighbour allows it.
    [257, 5, 6],
    // a's start on b's end (7 s): b holds a at 5 s, so no line at 7 s.
    [357, 5, null],
  ])("a cue dragged to x %d lands at %d s with the snap line at %s", (x, start, line) => {
    const { core } = editorWith([textTrack("t", [cue("a", 2, 1), cue("b", 6, 1)]), mainTrack()]);
    const gesture = createGestureStore();
    const view = render(<Blocks core={core} gesture={gesture} snapping />);
    vi.useFakeTimers();
    try {
      fireEvent.mouseDown(view.getByTestId("a"), { clientX: 110, clientY: 10, button: 0 });
      fireEvent.mouseMove(document, { clientX: x, clientY: 10 });
      vi.advanceTimersToNextFrame();
      expect(gesture.getState().live?.startTime).toBeCloseTo(start, 6);
      expect(gesture.getState().snapPoint?.time ?? null).toBe(line);
      fireEvent.mouseUp(document, { clientX: x, clientY: 10 });
      expect(gesture.getState().snapPoint).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    // Held by b (6 s): the mouse goes on to 8 s and is released over the row, not the block.
    ["drag", "a", 110, [410, 10]],
    // The left edge grows to 0 s and stops there while the mouse goes on.
    ["resize", "a-left", 100, [-200, 10]],
  ] as const)("the click that ends a %s reaches nothing behind the block; a later click does", async (_, id, x, to) => {
    const { core, press } = setup();
    const clicked = vi.fn();
    document.addEventListener("click", clicked);
    try {
      if (id === "a-left") core.selection.select({ trackId: "t", elementId: "a" });
      press(id, x, 10, [[...to]]);
      fireEvent.click(document.body);
      expect(clicked).not.toHaveBeenCalled();
      expect(core.selection.selectedElements).toEqual([{ trackId: "t", elementId: "a" }]);
      await new Promise((resolve) => setTimeout(resolve, 0));
      fireEvent.click(document.body);
      expect(clicked).toHaveBeenCalledOnce();
      // A plain click passes at once.
      press("a", 110, 10, []);
      fireEvent.click(document.body);
      expect(clicked).toHaveBeenCalledTimes(2);
    } finally {
      document.removeEventListener("click", clicked);
    }
  });

  it("a 4 px move is no drag: the cue stays and is selected alone", () => {
    const { core, cueOf, press } = setup();
    core.selection.select({ trackId: "t", elementId: "b" });
    press("a", 110, 10, [[114, 13]]);
    expect(cueOf("a").startTime).toBe(2);
    expect(core.command.canUndo()).toBe(false);
    expect(core.selection.selectedElements).toEqual([{ trackId: "t", elementId: "a" }]);
  });

  it("a right click selects an unselected element alone and keeps a selection that holds it", () => {
    const { core, press } = setup();
    core.selection.select({ trackId: "t", elementId: "b" });
    press("a", 110, 10, [], 2);
    expect(core.selection.selectedElements).toEqual([{ trackId: "t", elementId: "a" }]);
    core.selection.setSelectedElements([
      { trackId: "t", elementId: "a" },
      { trackId: "t", elementId: "b" },
    ]);
    press("a", 110, 10, [], 2);
    expect(core.selection.selectedElements).toHaveLength(2);
  });

  it("a cue dropped over another track's cue goes to a new text track", () => {
    // t1 rows 0..25 with b at 6..7 s; t2 rows 29..54 with c at 6.5..7.5 s
    const { core } = editorWith([
      textTrack("t1", [cue("b", 6, 1)]),
      textTrack("t2", [cue("c", 6.5, 1)]),
      mainTrack([videoElement("v", { duration: 10 })]),
    ]);
    const view = render(<Blocks core={core} ids={["c"]} />);
    fireEvent.mouseDown(view.getByTestId("c"), { clientX: 330, clientY: 40, button: 0 });
    fireEvent.mouseMove(document, { clientX: 330, clientY: 20 });
    fireEvent.mouseUp(document, { clientX: 330, clientY: 20 });
    // the lower half of t1, over b: a new track below t1 (the emptied t2 goes)
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => t.elements.map((e) => e.id).join())).toEqual(["b", "c", "v"]);
    expect(tracks[1].id).not.toBe("t2");
    expect(tracks[1].elements[0].startTime).toBe(6.5);
    core.command.undo();
    expect(core.timeline.getTracks().map((t) => t.id)).toEqual(["t1", "t2", "main"]);
  });

  it("a locked element on the main track is not dragged", () => {
    const { core, press } = setup();
    press("v", 10, 40, [[300, 40]]);
    expect(core.timeline.getTrackById({ trackId: "main" })!.elements[0].startTime).toBe(0);
  });

  it("trims a cue's left edge as one undo entry, stopping at its neighbour", () => {
    const { core, cueOf, press } = setup();
    press("b-left", 300, 10, [[250, 10]]);
    expect(cueOf("b")).toMatchObject({ startTime: 5, duration: 2 });
    core.command.undo();
    expect(cueOf("b")).toMatchObject({ startTime: 6, duration: 1 });
    // pulled past a (ends at 3 s): kept at its end
    press("b-left", 300, 10, [[0, 10]]);
    expect(cueOf("b")).toMatchObject({ startTime: 3, duration: 4 });
  });
});

describe("scrubbing at the view's edge", () => {
  it("seeks to the time under the still mouse after each edge scroll", () => {
    const seeks: number[] = [];
    const port = {
      currentTime: () => 0,
      seek: (t: number) => seeks.push(t),
      setScrubbing: () => {},
      writeViewState: () => {},
    };
    let follow: (() => void) | undefined;
    function Ruler() {
      const contentRef = useRef<HTMLDivElement | null>(null);
      const { onScrubMouseDown } = usePlayheadScrub({
        port,
        contentRef,
        zoomLevel: 1,
        fps: 30,
        duration: 100,
        drawnDuration: 100,
        onScrubMove: (_x, f) => void (follow = f),
      });
      return <div ref={contentRef} data-testid="ruler" onMouseDown={onScrubMouseDown} />;
    }
    const view = render(<Ruler />);
    const ruler = view.getByTestId("ruler");
    fireEvent.mouseDown(ruler, { clientX: 100, button: 0 });
    fireEvent.mouseMove(document, { clientX: 150 });
    ruler.getBoundingClientRect = () => ({ left: -50 }) as DOMRect;
    follow!();
    expect(seeks).toEqual([2, 4]);
    fireEvent.mouseUp(document, { clientX: 150 });
    expect(seeks.at(-1)).toBe(4);
  });
});

describe("audio files dropped on the timeline", () => {
  function deps(core: EditorCore, imported: (files: File[]) => MediaAsset[], failPaths: string[] = []) {
    const toasts: string[] = [];
    const d: FileDropDeps = {
      core,
      listenDragDrop: async () => () => {},
      fileFromPath: async (path) => {
        if (failPaths.includes(path)) throw new Error("unreadable");
        return new File([], path.split("/").pop()!);
      },
      importMediaFiles: async (files) => imported(files),
      addMediaAsset: async (asset) => ({ ...asset, id: `m-${asset.name}` }),
      ensureWaveform: vi.fn(),
      toastError: (title) => toasts.push(title),
    };
    return { d, toasts };
  }
  const audio = (files: File[]) =>
    files.map((f) => mediaAsset({ id: "", name: f.name, type: "audio", duration: 2, sourcePath: `/m/${f.name}` }));
  const below = () => ({ x: 0, y: 500 });

  it("places two files at the playhead, the second seeing the track the first made", async () => {
    const { core } = editorWith([mainTrack([videoElement("v", { duration: 10 })])]);
    core.playback.seek({ time: 3 });
    const { d, toasts } = deps(core, audio);
    await dropAudioFiles(d, ["/x/one.wav", "/x/two.mp3"], below, () => 1);
    const tracks = core.timeline.getTracks();
    expect(tracks.map((t) => t.type)).toEqual(["video", "audio", "audio"]);
    expect(tracks[1].elements).toMatchObject([{ mediaId: "m-one.wav", startTime: 3, duration: 2 }]);
    expect(tracks[2].elements).toMatchObject([{ mediaId: "m-two.mp3", startTime: 3 }]);
    expect(d.ensureWaveform).toHaveBeenCalledTimes(2);
    expect(toasts).toEqual([]);
  });

  it.each([
    ["a video file does nothing", ["/x/clip.mp4"], audio, [], []],
    ["unreadable files", ["/x/one.wav"], audio, ["/x/one.wav"], [DROP_UNREADABLE]],
    ["an audio file that imports as nothing", ["/x/one.wav"], () => [], [], [DROP_NOT_AUDIO]],
  ] as const)("%s", async (_, paths, imported, failing, expected) => {
    const { core } = editorWith([mainTrack()]);
    const { d, toasts } = deps(core, imported, [...failing]);
    const importSpy = vi.spyOn(d, "importMediaFiles");
    await dropAudioFiles(d, [...paths], below, () => 1);
    expect(toasts).toEqual(expected);
    expect(core.timeline.getTracks()).toHaveLength(1);
    // A video is not even read or imported.
    if (paths[0].endsWith(".mp4")) expect(importSpy).not.toHaveBeenCalled();
  });
});
