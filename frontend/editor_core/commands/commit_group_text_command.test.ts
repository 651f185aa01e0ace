import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

describe("CommitGroupTextCommand", () => {
  it("undoes to the text from before the live edit", () => {
    const { core } = editorWith([
      textTrack("t", [cue("a", 0, 1, { content: "old", clauseGroupId: "g" })]),
      mainTrack(),
    ]);
    // Keystrokes applied live, outside the history.
    core.timeline.updateElements({
      updates: [{ trackId: "t", elementId: "a", updates: { content: "new text" } }],
      pushHistory: false,
    });
    core.timeline.commitGroupText({
      recordsByMedia: [
        {
          mediaId: "m",
          records: [
            {
              id: "g",
              mediaId: "m",
              envelope: { start: 0, end: 1 },
              sentenceIndex: 0,
              revision: 1,
              sourceText: "new text",
            },
          ],
        },
      ],
      replacements: [
        {
          trackId: "t",
          elements: [
            cue("a", 0, 0.5, { content: "new", clauseGroupId: "g" }),
            cue("b", 0.5, 0.5, { content: "text", clauseGroupId: "g" }),
          ],
        },
      ],
      preCommitRestore: { cueId: "a", content: "old" },
    });
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["new", "text"]);
    expect(core.subtitle.getClauseGroupsForMedia("m")).toHaveLength(1);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["old"]);
    expect(core.subtitle.getClauseGroupsForMedia("m")).toEqual([]);
    core.command.redo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["new", "text"]);
  });
});
