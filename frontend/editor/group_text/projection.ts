// One clause group's edited text projected onto its cues: stamped back one
// for one where the cues can hold it, else re-cut on the group's timing grid.
import { buildSourceSplitElements } from "../../editor_core/alignment/timing_grid";
import { cueCharBudget } from "../../editor_core/alignment/align_translation";
import { graphemeCount } from "../../editor_core/alignment/grapheme_count";
import type { TextElement } from "../../editor_core/model";
import type { TextCommands } from "../../editor_core/native_commands";
import type { SegmentationConfig } from "../../editor_core/stores/subtitle_segmentation";

/** The three native text operations a projection is built from. */
export interface TextAdapter {
  joinTexts(texts: string[]): Promise<string>;
  segmentText(text: string, config: SegmentationConfig | null): Promise<string[]>;
  alignTextToCount(text: string, targetCount: number, config: SegmentationConfig | null): Promise<string[]>;
}

/** The adapter over the native join, segment and align commands. */
export function nativeTextAdapter(native: TextCommands): TextAdapter {
  return {
    joinTexts: (texts) => native.joinCueTexts(texts),
    segmentText: (text, config) => native.segmentTranslationText(text, config),
    alignTextToCount: (text, count, config) => native.alignTextToCount(text, count, config),
  };
}

export type ProjectionPlan =
  | { kind: "stamp"; contents: string[]; normalizedText: string }
  | { kind: "reflow"; elements: TextElement[]; normalizedText: string };

export interface ProjectionInput {
  groupCues: TextElement[];
  config: SegmentationConfig | null;
  native: TextAdapter;
  userBoundaries?: { contents: string[]; changedIndexes: number[] };
  text?: string;
  preserveCueCount?: boolean;
}

const withinBudget = (text: string, capacity: number) => graphemeCount(text.trim()) <= capacity;

export async function planGroupTextProjection(input: ProjectionInput): Promise<ProjectionPlan> {
  const { groupCues, config, native, userBoundaries } = input;
  const n = groupCues.length;
  if (n === 0) throw new Error("planGroupTextProjection: empty clause group");
  const capacity = cueCharBudget(config);
  if (userBoundaries) {
    const { contents, changedIndexes } = userBoundaries;
    if (contents.length !== n) throw new Error("planGroupTextProjection: userBoundaries length mismatch");
    if (input.preserveCueCount || changedIndexes.every((i) => withinBudget(contents[i] ?? "", capacity)))
      return { kind: "stamp", contents: [...contents], normalizedText: await native.joinTexts(contents) };
  }
  const whole = userBoundaries ? await native.joinTexts(userBoundaries.contents) : input.text;
  if (whole === undefined) throw new Error("planGroupTextProjection: either userBoundaries or text is required");
  const text = whole.trim();
  if (!text) {
    const empty = groupCues.map(() => "");
    return { kind: "stamp", contents: empty, normalizedText: await native.joinTexts(empty) };
  }
  const natural = await native.segmentText(text, config);
  const segments = natural.length > 0 ? natural : [text];
  const reflow = async (pieces: string[]): Promise<ProjectionPlan> => ({
    kind: "reflow",
    elements: buildSourceSplitElements(groupCues, pieces),
    normalizedText: await native.joinTexts(pieces),
  });
  const stamp = async (pieces: string[]): Promise<ProjectionPlan> => ({
    kind: "stamp",
    contents: pieces,
    normalizedText: await native.joinTexts(pieces),
  });
  if (segments.length <= n) {
    const aligned = await native.alignTextToCount(text, n, config);
    return aligned.length === n ? stamp(aligned) : reflow(segments);
  }
  if (graphemeCount(text) <= capacity * n) {
    const fitted = await native.alignTextToCount(text, n, config);
    if (fitted.length === n && fitted.every((piece) => withinBudget(piece, capacity))) return stamp(fitted);
  }
  const recut = await native.alignTextToCount(text, segments.length, config);
  return reflow(recut.length === segments.length ? recut : segments);
}

/** The group's cues after the plan; a stamped cue whose text is unchanged stays the same object. */
export function applyProjectionPlan(groupCues: TextElement[], plan: ProjectionPlan): TextElement[] {
  if (plan.kind === "reflow") return plan.elements;
  return groupCues.map((cue, i) => {
    const content = plan.contents[i] ?? "";
    return content === cue.content ? cue : { ...cue, content };
  });
}
