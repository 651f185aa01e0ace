import { render } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { describe, expect, it, vi } from "vitest";
import type { EditorCore } from "../../editor_core/editor_core";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack } from "../../editor_core/testing/fixtures";
import type { CueListItem } from "./cue_list";
import { useCueList } from "./use_cue_list";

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
