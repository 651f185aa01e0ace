import { describe, expect, it } from "vitest";
import type { TextElement } from "../../editor_core/model";
import { editorWith, fakePort } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack } from "../../editor_core/testing/fixtures";
import { moveOffer, movePart, translationOperands } from "./partial_move";

const at = (id: string, start: number, content: string, group?: string): TextElement =>
  cue(id, start, 1, { content, clauseGroupId: group });
const three = [{ id: "a" }, { id: "b" }, { id: "c" }];

describe("partial move", () => {
  it.each([
    ["the whole text", "b", 0, 10, { previous: false, next: false }],
    ["no selection", "b", 4, 4, { previous: false, next: false }],
    ["start to middle", "b", 0, 4, { previous: true, next: false }],
    ["start to middle of the first cue", "a", 0, 4, { previous: false, next: false }],
    ["middle to end", "b", 4, 10, { previous: false, next: true }],
    ["middle to end of the last cue", "c", 4, 10, { previous: false, next: false }],
    ["inside", "b", 2, 6, { previous: false, next: false }],
  ])("offers for %s", (_, cueId, start, end, offer) => {
    expect(moveOffer(three, cueId, { start, end }, 10)).toEqual(offer);
  });

  it("gives a stand-in to each source cue whose translation is missing or already shown above", () => {
    const source = [at("a", 0, "one", "g1"), at("b", 1, "two", "g1"), at("c", 2, "three", "g2")];
    const { elements, standIns } = translationOperands(source, [at("ta", 0, "uno dos", "g1")], 1080);
    expect(elements.map((c) => [c.id === "ta" ? "ta" : "stand-in", c.startTime, c.content])).toEqual([
      ["ta", 0, "uno dos"],
      ["stand-in", 1, ""],
      ["stand-in", 2, ""],
    ]);
    expect(standIns.size).toBe(2);
    expect(elements[1].transform?.position.y).toBe(454);
  });

  it("moves translation text into the stand-in that follows; stand-ins left empty are dropped", async () => {
    let sent: TextElement[] = [];
    const port = fakePort((command, args) => {
      if (command !== "move_partial_cue_to_neighbor") return null;
      sent = args.elements as TextElement[];
      expect([args.targetCueId, args.selectionStart, args.selectionEnd, args.direction]).toEqual(["ta", 4, 7, "next"]);
      const [first, second, ...rest] = sent;
      return {
        ok: true,
        elements: [{ ...first, content: "uno" }, { ...second, content: "dos" }, ...rest],
        nextSelectedElementId: "ta",
        reason: null,
      };
    });
    const source = [at("a", 0, "one", "g1"), at("b", 1, "two", "g1"), at("c", 2, "three", "g2")];
    const { core } = editorWith([textTrack("s", source), textTrack("t", [at("ta", 0, "uno dos", "g1")]), mainTrack()], {
      port,
    });
    const result = await movePart(
      { core, trackId: "t", cueId: "ta", sourceTrackId: "s" },
      { start: 4, end: 7 },
      "next",
    );
    expect(result.ok).toBe(true);
    expect(sent).toHaveLength(3);
    expect(core.subtitle.getCuesForTrack("t").map((c) => [c.startTime, c.content, c.clauseGroupId])).toEqual([
      [0, "uno", "g1"],
      [1, "dos", "g1"],
    ]);
    expect(core.subtitle.getCuesForTrack("s")).toHaveLength(3);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["uno dos"]);
  });
});
