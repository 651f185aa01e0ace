// The caption style panel's actions over a project: a discrete change is
// stored and applied to the cues at once; a slider drag is stored at every
// move (the preview follows the store) and reaches the cues once, on release.
import type { SubtitleStyle } from "../../../editor_core/stores/cue_style";
import { applyStyle, canvasOf, firstSubtitleCue, storeStyle, styleCues, type StyleTarget } from "./apply_style";
import { DEFAULT_OUTLINE_WIDTH, effectiveStyle, switchOutline } from "./style_rules";

export interface StyleEditor {
  /** The style the panel shows. */
  current(): SubtitleStyle;
  /** Font, weight, slant: stored and applied with one undo entry. */
  change(patch: Partial<SubtitleStyle>): void;
  setOutline(on: boolean): void;
  setBackground(on: boolean): void;
  /** A slider moving: stored only. */
  drag(patch: Partial<SubtitleStyle>): void;
  /** A slider let go: after a drag, the cues take the style with one undo entry. */
  release(): void;
}

/** `target` is read at every action: the panel keeps one editor while the project's mappings change. */
export function createStyleEditor(targetOf: () => StyleTarget): StyleEditor {
  let remembered = DEFAULT_OUTLINE_WIDTH;
  let beforeDrag: SubtitleStyle | null = null;
  const current = () => {
    const target = targetOf();
    return effectiveStyle(
      target.styles.getState().projectStyles[target.projectId],
      firstSubtitleCue(target),
      canvasOf(target),
    );
  };
  const change = (patch: Partial<SubtitleStyle>) => {
    applyStyle(targetOf(), { ...current(), ...patch });
  };
  return {
    current,
    change,
    setOutline(on) {
      const next = switchOutline(current(), on, remembered);
      remembered = next.remembered;
      change(next.style);
    },
    setBackground(on) {
      change({ backgroundColor: on ? "#000000" : "transparent" });
    },
    drag(patch) {
      const style = current();
      beforeDrag ??= style;
      storeStyle(targetOf(), { ...style, ...patch });
    },
    release() {
      if (!beforeDrag) return;
      beforeDrag = null;
      styleCues(targetOf(), current());
    },
  };
}
