// Native cue edits of a caption row and how the translation track follows
// each: a split cuts the translation in proportion, a merge joins or
// realigns it, an added cue gets a blank translation or a group of its own,
// a deleted cue takes its translation along. Each edit runs in its track's
// turn of the core's cue-edit queue, reading its operands then, and lands
// with the translation as one undoable step.
import type { EditorCore } from "../../editor_core/editor_core";
import { newId } from "../../editor_core/ids";
import type { TextElement } from "../../editor_core/model";
import type { CueEditResult, TextCommands } from "../../editor_core/native_commands";
import { translationCueY } from "../../editor_core/stores/cue_style";
import type { SegmentationConfig } from "../../editor_core/stores/subtitle_segmentation";
import { pairTranslations } from "./pairing";
import { splitTranslationText } from "./translation_split";

/** The track's transcription tokens, for a split at the caret. */
export type TimedTokens = Parameters<EditorCore["native"]["splitCueAtCaret"]>[0]["timedTokens"];

const byStart = (a: TextElement, b: TextElement) => a.startTime - b.startTime;
const endOf = (c: TextElement) => c.startTime + c.duration;

/** A translation cue made from a source cue, placed at the translation height (above a cue that sits above). */
export function placeholderTranslationCue(source: TextElement, content: string, canvasHeight: number): TextElement {
  const transform = source.transform ?? { scale: 1, position: { x: 0, y: 0 }, rotate: 0 };
  const sign = transform.position.y < 0 ? -1 : 1;
  return {
    ...source,
    id: newId(),
    name: "Translation",
    content,
    transform: { ...transform, position: { ...transform.position, y: sign * translationCueY(canvasHeight) } },
  };
}

/** The translation track after a split of `before` whose first part kept its id in `result`. */
export function translationAfterSplit(
  translation: TextElement[],
  paired: TextElement,
  before: TextElement,
  result: TextElement[],
): TextElement[] {
  const d = before.duration;
  const first = result.find((c) => c.id === before.id);
  const d1 = first ? first.duration : d / 2;
  const [head, tail] = splitTranslationText(paired.content ?? "", d > 0 ? d1 / d : 0.5);
  const kept = { ...paired, content: head, duration: d1 };
  const added = { ...paired, id: newId(), content: tail, startTime: before.startTime + d1, duration: d - d1 };
  return [...translation.filter((c) => c.id !== paired.id), kept, added].sort(byStart);
}

/** The translation track after merging `cue` with `next`, or null when it stays as it is. */
export async function translationAfterMerge(args: {
  text: Pick<TextCommands, "joinCueTexts" | "alignTextToCount">;
  sourceBefore: TextElement[];
  result: TextElement[];
  cue: TextElement;
  translation: TextElement[];
  /** The mapping's translation language's configuration; null without a language. */
  config: SegmentationConfig | null;
}): Promise<TextElement[] | null> {
  const { cue, translation } = args;
  const sorted = [...args.sourceBefore].sort(byStart);
  const next = sorted[sorted.findIndex((c) => c.id === cue.id) + 1];
  if (!next) return null;
  const groupA = cue.clauseGroupId;
  const groupB = next.clauseGroupId;
  if (groupA && groupB && groupA !== groupB) {
    if (!args.config) return null;
    const keptSource = args.result.filter((c) => c.clauseGroupId === groupA).sort(byStart);
    const old = translation.filter((c) => c.clauseGroupId === groupA || c.clauseGroupId === groupB).sort(byStart);
    const texts = old.map((c) => c.content ?? "").filter((t) => t.trim() !== "");
    if (keptSource.length === 0 || old.length === 0 || texts.length === 0) return null;
    const joined = await args.text.joinCueTexts(texts);
    const pieces = await args.text.alignTextToCount(joined, keptSource.length, args.config);
    const realigned = keptSource.map((s, i) => ({
      ...old[0],
      id: newId(),
      content: pieces[i] ?? "",
      clauseGroupId: s.clauseGroupId,
      clauseGroupIndex: s.clauseGroupIndex,
      sentenceIndex: s.sentenceIndex,
      startTime: s.startTime,
      duration: s.duration,
    }));
    return [...translation.filter((c) => !old.includes(c)), ...realigned].sort(byStart);
  }
  const pairs = pairTranslations(sorted, translation);
  const mine = pairs.get(cue.id);
  const theirs = pairs.get(next.id);
  const base = mine ?? theirs;
  if (!base) return null;
  const content =
    mine && theirs && mine !== theirs
      ? [mine.content, theirs.content].filter((t) => (t ?? "").trim() !== "").join(" ")
      : (base.content ?? "");
  const merged = { ...base, content, startTime: cue.startTime, duration: endOf(next) - cue.startTime };
  return [...translation.filter((c) => c !== mine && c !== theirs), merged].sort(byStart);
}

/** An added cue's group rules: a blank translation inside a group, a group of its own at a group's end. */
export function afterAddBelow(
  result: TextElement[],
  addedId: string | null | undefined,
  translation: TextElement[] | null,
): { source: TextElement[]; translation: TextElement[] | null } {
  const source = [...result].sort(byStart);
  const at = source.findIndex((c) => c.id === addedId);
  const added = source[at];
  if (!added?.clauseGroupId) return { source, translation: null };
  const group = added.clauseGroupId;
  if (source[at + 1]?.clauseGroupId === group) {
    const first = translation?.filter((c) => c.clauseGroupId === group).sort(byStart)[0];
    if (!translation || !first) return { source, translation: null };
    const blank = { ...first, id: newId(), content: "", startTime: added.startTime, duration: added.duration };
    return { source, translation: [...translation, blank].sort(byStart) };
  }
  source[at] = { ...added, clauseGroupId: newId() };
  return { source, translation: null };
}

export interface RowEditTarget {
  core: Pick<EditorCore, "cueEdits" | "native" | "subtitle" | "project">;
  trackId: string;
  translationTrackId?: string;
  cueId: string;
  frameDuration: number;
  timelineEnd: number;
}

/** The row's cue and its translation as the manager holds them when the edit's turn comes. */
function operands(target: RowEditTarget, elements: TextElement[]) {
  const cue = elements.find((c) => c.id === target.cueId);
  const translation = target.translationTrackId ? target.core.subtitle.getCuesForTrack(target.translationTrackId) : [];
  const paired = cue ? pairTranslations(elements, translation).get(cue.id) : undefined;
  return { cue, translation, paired };
}

const withTranslation = (
  result: CueEditResult,
  target: RowEditTarget,
  translation: TextElement[] | null,
): CueEditResult => {
  const elements = [...result.elements].sort(byStart);
  if (!translation || !target.translationTrackId) return { ...result, elements };
  return { ...result, elements, alsoReplace: [{ trackId: target.translationTrackId, elements: translation }] };
};

export function splitCue(target: RowEditTarget, caretIndex: number, timedTokens: TimedTokens): Promise<CueEditResult> {
  return target.core.cueEdits.edit(target.trackId, async (elements) => {
    const { cue, translation, paired } = operands(target, elements);
    const result = await target.core.native.splitCueAtCaret({
      elements,
      targetCueId: target.cueId,
      caretIndex,
      frameDuration: target.frameDuration,
      timedTokens: timedTokens ?? null,
    });
    if (!result.ok || !cue || !paired) return withTranslation(result, target, null);
    return withTranslation(result, target, translationAfterSplit(translation, paired, cue, result.elements));
  });
}

export function mergeCueDown(target: RowEditTarget, config: SegmentationConfig | null): Promise<CueEditResult> {
  return target.core.cueEdits.edit(target.trackId, async (elements) => {
    const { cue, translation } = operands(target, elements);
    const result = await target.core.native.mergeCueDown({ elements, targetCueId: target.cueId });
    if (!result.ok || !cue || !target.translationTrackId) return withTranslation(result, target, null);
    const next = await translationAfterMerge({
      text: target.core.native,
      sourceBefore: elements,
      result: result.elements,
      cue,
      translation,
      config,
    });
    return withTranslation(result, target, next);
  });
}

export function addCueBelow(target: RowEditTarget): Promise<CueEditResult> {
  return target.core.cueEdits.edit(target.trackId, async (elements) => {
    const { translation } = operands(target, elements);
    const result = await target.core.native.addCueBelow({
      elements,
      targetCueId: target.cueId,
      frameDuration: target.frameDuration,
      timelineEnd: target.timelineEnd,
    });
    if (!result.ok) return result;
    const next = afterAddBelow(
      result.elements,
      result.nextSelectedElementId,
      target.translationTrackId ? translation : null,
    );
    return withTranslation({ ...result, elements: next.source }, target, next.translation);
  });
}

export function deleteCue(target: RowEditTarget): Promise<CueEditResult> {
  return target.core.cueEdits.edit(target.trackId, async (elements) => {
    const { translation, paired } = operands(target, elements);
    const result = await target.core.native.deleteCue({ elements, targetCueId: target.cueId });
    if (!result.ok || !paired) return withTranslation(result, target, null);
    return withTranslation(
      result,
      target,
      translation.filter((c) => c.id !== paired.id),
    );
  });
}
