import { act, render, renderHook } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { EditorCore } from "../../editor_core/editor_core";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack, trackMapping } from "../../editor_core/testing/fixtures";
import { framesByHand } from "../state/testing";
import { assembleCueList, type CueListItem } from "./cue_list";
import { useCueList } from "./use_cue_list";

vi.mock("./cue_list", async (actual) => {
  const real = await actual<typeof import("./cue_list")>();
  return { ...real, assembleCueList: vi.fn(real.assembleCueList) };
});

describe("useCueList", () => {
  it("assembles the list once after a call that replaces a track and its translation", async () => {
    const { core } = editorWith([
      mainTrack(),
      textTrack("s", [cue("a", 0, 1, { content: "one" }), cue("b", 1, 1, { content: "two" })]),
      textTrack("t", [cue("x", 0, 1, { content: "uno" }), cue("y", 1, 1, { content: "dos" })]),
    ]);
    const mappings = [trackMapping()];
    const view = renderHook(() => useCueList(core, mappings));
    expect(view.result.current.map((i) => [i.element.content, i.translationElement?.content])).toEqual([
      ["one", "uno"],
      ["two", "dos"],
    ]);
    vi.mocked(assembleCueList).mockClear();
    await act(async () =>
      core.timeline.replaceMultipleTextTrackElements({
        replacements: [
          { trackId: "s", elements: [cue("a", 0, 2, { content: "one two" })] },
          { trackId: "t", elements: [cue("x", 0, 2, { content: "uno dos" })] },
        ],
      }),
    );
    expect(view.result.current.map((i) => [i.index, i.element.content, i.translationElement?.content])).toEqual([
      [1, "one two", "uno dos"],
    ]);
    expect(assembleCueList).toHaveBeenCalledTimes(1);
  });
});

let shown: CueListItem[] = [];
const NO_MAPPINGS: SubtitleTrackMapping[] = [];

function List({ core }: { core: EditorCore }) {
  shown = useCueList(core, NO_MAPPINGS);
  return null;
}

/** Edits a cue after the list rendered and before its effect subscribed. */
function EditBeforeSubscribe({ core }: { core: EditorCore }) {
  useLayoutEffect(() => core.subtitle.patchCue({ id: "b", patch: { content: "edited" } }), [core]);
  return null;
}

const cues = () => [mainTrack(), textTrack("subs", [cue("a", 0, 1), cue("b", 2, 1)])];

describe("the caption list's items on mounting", () => {
  it("are assembled once: the first render's list stands when nothing changed by its effect", () => {
    const { core } = editorWith(cues());
    core.timeline.getTracks(); // the timeline's own projection of the cues, cached from here
    const read = vi.spyOn(core.subtitle, "getCuesForTrack");
    render(<List core={core} />);
    expect(read).toHaveBeenCalledTimes(1);
    expect(shown.map((i) => i.element.id)).toEqual(["a", "b"]);
  });

  it("are assembled again when a cue changed between the render and the effect", () => {
    const { core } = editorWith(cues());
    render(
      <>
        <List core={core} />
        <EditBeforeSubscribe core={core} />
      </>,
    );
    expect(shown.map((i) => i.element.content)).toEqual([expect.anything(), "edited"]);
  });
});

describe("typed keys in the caption list's items", () => {
  afterEach(() => vi.restoreAllMocks());

  it("arrive after the key's own frame, once for a burst; any other change brings them first", () => {
    const frames = framesByHand();
    const frame = () => act(() => frames.frame());
    const { core } = editorWith(cues());
    render(<List core={core} />);
    const contents = () => shown.map((i) => i.element.content);
    const before = contents();
    const renders = shown;

    act(() => {
      core.subtitle.patchCue({ id: "a", patch: { content: "m" } });
      core.subtitle.patchCue({ id: "a", patch: { content: "mo" } });
    });
    expect(shown).toBe(renders);
    frame(); // the frame that paints the key
    expect(contents()).toEqual(before);
    frame();
    expect(contents()).toEqual(["mo", before[1]]);

    // A typed key, then an undoable edit of the other cue before the key's follow-up: both at once.
    act(() => {
      core.subtitle.patchCue({ id: "a", patch: { content: "mor" } });
      core.subtitle.patchCue({ id: "b", patch: { content: "kept" }, committed: true });
    });
    expect(contents()).toEqual(["mor", "kept"]);
    frame();
    frame();
    expect(contents()).toEqual(["mor", "kept"]);
    expect(frames.pending()).toBe(0);
  });
});
