// A cue as the editor holds it: every field of the subtitle cue template, so
// the native cue commands read it as they read a real one.
import { CUE_TEMPLATE_STYLE } from "../../editor_core/stores/cue_style";
import { cue } from "../../editor_core/testing/fixtures";

export const fullCue = (id: string, start: number, duration: number, content: string) =>
  cue(id, start, duration, {
    ...CUE_TEMPLATE_STYLE,
    content,
    clauseGroupId: "g1",
    clauseGroupIndex: 0,
    sentenceIndex: 0,
    transform: { scale: 1, position: { x: 0, y: 378 }, rotate: 0 },
    opacity: 1,
  });
