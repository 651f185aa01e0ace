// Caption edits on the real commands: the caret of a field converted to the
// commands' positions, and the group projection through the real join,
// segment and align.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { EditorCore } from "../../editor_core/editor_core";
import type { TextElement } from "../../editor_core/model";
import { fakeMedia, fakeTrackMap } from "../../editor_core/testing/editor_harness";
import { mainTrack, project, textTrack } from "../../editor_core/testing/fixtures";
import { toScalarPosition } from "../../editor/captions/text_positions";
import { commitGroupTextEdits } from "../../editor/group_text/group_commit";
import { applyProjectionPlan, nativeTextAdapter, planGroupTextProjection } from "../../editor/group_text/projection";
import { createEditorPort } from "../../services/editor_port";
import { fullCue } from "./full_cue";
import { openInvokeSession, type InvokeSession } from "./invoke_platform";

describe("group text on the real commands", () => {
  let session: InvokeSession;
  let core: EditorCore;

  beforeAll(async () => {
    session = await openInvokeSession();
    core = new EditorCore({
      port: createEditorPort(session.platform),
      storage: { saveProject: async () => {} },
      media: fakeMedia(),
      trackMap: fakeTrackMap(),
      toast: () => {},
      createAudioContext: () => ({}) as AudioContext,
    });
  });

  afterAll(async () => {
    core?.dispose();
    await session?.close();
  });

  it("splits after an emoji at the character under the caret", async () => {
    const text = "😀 smile now";
    core.project.setActiveProject(project([textTrack("t", [fullCue("a", 0, 2, text)]), mainTrack()]));
    // The field's caret sits after "😀 smi" in code units; sent as is it would cut one character late.
    const caret = text.indexOf("le now");
    const result = await core.cueEdits.edit("t", (elements) =>
      core.native.splitCueAtCaret({
        elements,
        targetCueId: "a",
        caretIndex: toScalarPosition(text, caret),
        frameDuration: 1 / 25,
      }),
    );
    expect(result.ok).toBe(true);
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["😀 smi", "le now"]);
  });

  it("projects an over-budget edit through the real join, segment and align", async () => {
    const cues = [fullCue("a", 0, 3, "It was cold."), fullCue("b", 3, 3, "We stayed in.")];
    const native = nativeTextAdapter(core.native);
    const config = { sourceLanguage: "en", maxLines: 1, maxCharsPerLine: 20 };
    const long = "It was a very cold morning in the hills. We stayed in. Then the snow came down hard all day.";
    const plan = await planGroupTextProjection({
      groupCues: cues,
      config,
      native,
      userBoundaries: { contents: [long, "We stayed in."], changedIndexes: [0] },
    });
    expect(plan.kind).toBe("reflow");
    const next = applyProjectionPlan(cues, plan);
    expect(next.length).toBeGreaterThan(2);
    expect(next.every((c: TextElement) => c.clauseGroupId === "g1" && !["a", "b"].includes(c.id))).toBe(true);
    expect(next[0].startTime).toBe(0);
    const last = next[next.length - 1];
    expect(last.startTime + last.duration).toBeCloseTo(6, 6);
    expect(plan.normalizedText).toBe(await core.native.joinCueTexts(next.map((c) => c.content)));
    expect(plan.normalizedText.replace(/\s+/gu, " ")).toBe(`${long} We stayed in.`);

    core.project.setActiveProject(project([textTrack("t", cues), mainTrack()]));
    core.subtitle.setClauseGroupsForMedia({
      mediaId: "m",
      records: [{ id: "g1", mediaId: "m", envelope: { start: 0, end: 6 }, sentenceIndex: 0, revision: 1 }],
    });
    const result = await commitGroupTextEdits(core, {
      targets: [
        {
          kind: "source",
          mediaId: "m",
          language: "en",
          trackId: "t",
          groupEdits: new Map([["g1", [{ cueId: "b", content: "We stayed home." }]]]),
        },
      ],
      configFor: () => config,
    });
    expect(result).toEqual({ status: "committed", textChanged: true });
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["It was cold.", "We stayed home."]);
    expect(core.subtitle.getClauseGroupsForMedia("m")[0].sourceText).toBe("It was cold. We stayed home.");
  });
});
