import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { subtitleStyleCreator, type SubtitleStyleState } from "../../../editor_core/stores/subtitle_style";
import { editorWith } from "../../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack, trackMapping } from "../../../editor_core/testing/fixtures";
import { positionYOfPercent } from "./style_rules";
import { createStyleEditor } from "./style_editor";

function setup(withCues = true) {
  const styled = {
    fontSize: 40,
    strokeWidth: 3,
    backgroundColor: "transparent",
    transform: { scale: 1, position: { x: 0, y: 378 }, rotate: 0 },
  };
  const tracks = withCues
    ? [
        mainTrack(),
        textTrack("s", [cue("a", 0, 1, styled), cue("b", 2, 1, styled)]),
        textTrack("t", [cue("ta", 0, 1, styled), cue("tb", 2, 1, styled)]),
      ]
    : [mainTrack()];
  const { core } = editorWith(tracks);
  const styles = createStore<SubtitleStyleState>()(subtitleStyleCreator);
  const target = { core, styles, projectId: "p1", mappings: withCues ? [trackMapping()] : [] };
  const editor = createStyleEditor(() => target);
  const on = (trackId: string) => core.subtitle.getCuesForTrack(trackId);
  return { core, styles, editor, on, stored: () => styles.getState().projectStyles.p1 };
}

describe("caption style editor", () => {
  it("Position Y at 80 % on 1080 puts subtitles at 324 and translations one gap further", () => {
    const { editor, on, stored } = setup();
    editor.drag({ positionY: positionYOfPercent(80, 1080) });
    editor.release();
    expect(stored().positionY).toBe(324);
    expect(on("s").map((c) => c.transform?.position.y)).toEqual([324, 324]);
    expect(on("t").map((c) => c.transform?.position.y)).toEqual([400, 400]);
    editor.drag({ positionY: positionYOfPercent(20, 1080) });
    editor.release();
    expect(on("t").map((c) => c.transform?.position.y)).toEqual([-400, -400]);
  });

  it("a size drag from 40 to 50 is one undo entry; undo gives every cue 40 back, the store keeps 50", () => {
    const { core, editor, on, stored } = setup();
    editor.drag({ fontSize: 45 });
    expect(on("s")[0].fontSize).toBe(40);
    editor.drag({ fontSize: 50 });
    editor.release();
    expect([...on("s"), ...on("t")].map((c) => c.fontSize)).toEqual([50, 50, 50, 50]);
    core.command.undo();
    expect(core.command.canUndo()).toBe(false);
    expect([...on("s"), ...on("t")].map((c) => c.fontSize)).toEqual([40, 40, 40, 40]);
    expect(stored().fontSize).toBe(50);
  });

  it("a release without a drag, and a change without cues, leave no undo entry", () => {
    const { core, editor } = setup();
    editor.release();
    expect(core.command.canUndo()).toBe(false);
    const empty = setup(false);
    expect(() => empty.editor.change({ fontSize: 44 })).not.toThrow();
    expect(empty.stored().fontSize).toBe(44);
    expect(empty.core.command.canUndo()).toBe(false);
  });

  it("a discrete change reaches store and cues at once; the outline comes back at its width", () => {
    const { core, editor, on, stored } = setup();
    editor.change({ fontWeight: "normal", fontStyle: "italic" });
    expect(on("t")[1]).toMatchObject({ fontWeight: "normal", fontStyle: "italic" });
    expect(stored().fontStyle).toBe("italic");
    editor.drag({ strokeWidth: 5 });
    editor.release();
    editor.setOutline(false);
    expect(on("s")[0].strokeWidth).toBe(0);
    editor.setOutline(true);
    expect(on("s")[0].strokeWidth).toBe(5);
    editor.setBackground(true);
    expect(on("s")[0].backgroundColor).toMatch(/^rgba\(0, 0, 0, /);
    core.command.undo();
    expect(on("s")[0].backgroundColor).toBe("transparent");
  });

  it("an outline that starts off comes back at 3", () => {
    const { editor, on, styles } = setup();
    styles.getState().setProjectStyle("p1", { ...editor.current(), strokeWidth: 0 });
    editor.setOutline(true);
    expect(on("s")[0].strokeWidth).toBe(3);
  });
});
