// Moving the selected part of a cue's text into the previous or next cue,
// from the source field or the translation field. The translation field's
// neighbours are the translation cues plus an empty stand-in for every
// source cue without a translation of its own, so text can move into the
// slot of a cue that has none.
import type { EditorCore } from "../../editor_core/editor_core";
import type { TextElement } from "../../editor_core/model";
import type { CueEditResult } from "../../editor_core/native_commands";
import { pairTranslations } from "./pairing";
import { placeholderTranslationCue } from "./structural_edits";

export type MoveDirection = "previous" | "next";

/** UTF-16 offsets of the field's selection. */
export interface FieldSelection {
  start: number;
  end: number;
}

/**
 * Which moves the selection offers: to the previous cue when it runs from the
 * start to inside the text, to the next when it runs from inside to the end;
 * never for the whole text, nor past the first or last cue.
 */
export function moveOffer(
  operands: readonly { id: string }[],
  cueId: string,
  selection: FieldSelection,
  length: number,
): Record<MoveDirection, boolean> {
  const at = operands.findIndex((c) => c.id === cueId);
  const { start, end } = selection;
  const whole = start === 0 && end === length;
  return {
    previous: !whole && at > 0 && start === 0 && end > 0 && end < length,
    next: !whole && at >= 0 && at < operands.length - 1 && end === length && start > 0 && start < length,
  };
}

const byStart = (a: TextElement, b: TextElement) => a.startTime - b.startTime;

/** The translation cues and an empty stand-in for each source cue whose translation is missing or taken. */
export function translationOperands(
  source: readonly TextElement[],
  translation: readonly TextElement[],
  canvasHeight: number,
): { elements: TextElement[]; standIns: Set<string> } {
  const pairs = pairTranslations(source, translation);
  const taken = new Set<string>();
  const standIns: TextElement[] = [];
  for (const cue of [...source].sort(byStart)) {
    const paired = pairs.get(cue.id);
    if (paired && !taken.has(paired.id)) taken.add(paired.id);
    else standIns.push(placeholderTranslationCue(cue, "", canvasHeight));
  }
  return {
    elements: [...translation, ...standIns].sort(byStart),
    standIns: new Set(standIns.map((c) => c.id)),
  };
}

export interface MoveTarget {
  core: Pick<EditorCore, "cueEdits" | "native" | "subtitle" | "project">;
  /** The track whose cue the field edits. */
  trackId: string;
  cueId: string;
  /** For the translation field: the source track its stand-ins come from. */
  sourceTrackId?: string;
}

/** The move in the track's turn; a translation keeps the stand-ins that received text. */
export function movePart(
  target: MoveTarget,
  selection: { start: number; end: number },
  direction: MoveDirection,
): Promise<CueEditResult> {
  const { core } = target;
  return core.cueEdits.edit(target.trackId, async (cues) => {
    let elements = cues;
    let standIns = new Set<string>();
    if (target.sourceTrackId) {
      const height = core.project.getActiveOrNull()?.settings.canvasSize.height ?? 1080;
      ({ elements, standIns } = translationOperands(core.subtitle.getCuesForTrack(target.sourceTrackId), cues, height));
    }
    const result = await core.native.movePartialCueToNeighbor({
      elements,
      targetCueId: target.cueId,
      selectionStart: selection.start,
      selectionEnd: selection.end,
      direction,
    });
    if (!result.ok || standIns.size === 0) return result;
    const kept = result.elements.filter((c) => !standIns.has(c.id) || (c.content ?? "").trim() !== "");
    return { ...result, elements: kept.sort(byStart) };
  });
}
