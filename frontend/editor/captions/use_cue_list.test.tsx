import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack, trackMapping } from "../../editor_core/testing/fixtures";
import { assembleCueList } from "./cue_list";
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
