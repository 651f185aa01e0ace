// Merging a very short cue into the one after it, for the preview and the
// exported files only: the stored cues never change.
import { graphemeCount } from "../../editor_core/alignment/grapheme_count";
import type { ClauseGroupMap } from "../../editor_core/model";
import { joinCueTextPair, joinCueTexts } from "./join_text";
import type { MergeOptions } from "./merge_options";

/** The fields of a cue the rules read; the rest is copied through. */
export interface PresentationCue {
  id: string;
  content: string;
  startTime: number;
  duration: number;
  clauseGroupId?: string;
}

export type MergedCue<T extends PresentationCue> = T & { _presentationSource: "merge" };

/** The speaker of a cue, or undefined for none. */
export type SpeakerOf = (cue: PresentationCue) => string | undefined;

/** A cue's speaker is the one of its clause group, looked up across every media's groups. */
export function speakerFromClauseGroups(groups: ClauseGroupMap): SpeakerOf {
  const byId = new Map<string, string | undefined>();
  for (const records of Object.values(groups)) for (const record of records) byId.set(record.id, record.speakerId);
  return (cue) => (cue.clauseGroupId === undefined ? undefined : byId.get(cue.clauseGroupId));
}

const endOf = (cue: PresentationCue) => cue.startTime + cue.duration;

function merged<T extends PresentationCue>(cues: T[], content: string): MergedCue<T> {
  const first = cues[0];
  const end = Math.max(...cues.map(endOf));
  const out: MergedCue<T> = {
    ...first,
    id: cues.map((c) => c.id).join("+"),
    content,
    startTime: first.startTime,
    duration: end - first.startTime,
    _presentationSource: "merge",
  };
  return out;
}

interface Limits {
  budget: number;
  translationBudget: number;
  min: number;
  max: number;
  pause: number;
  separator: string;
}

function limitsOf(options: MergeOptions): Limits {
  return {
    budget: Math.max(1, options.maxLines * options.maxCharsPerLine),
    translationBudget: Math.max(1, options.maxLines * (options.translationMaxCharsPerLine ?? options.maxCharsPerLine)),
    min: options.minCueMs / 1000,
    max: options.maxCueMs / 1000,
    pause: options.hardPauseMs / 1000,
    separator: options.speakerSeparator,
  };
}

/** The joined text of a short cue d and its follower f, or null when the pair may not merge. */
function candidate(d: PresentationCue, f: PresentationCue, speakerOf: SpeakerOf, limits: Limits) {
  if (d.duration >= limits.min) return null;
  if (f.startTime - endOf(d) >= limits.pause) return null;
  if (endOf(f) - d.startTime > limits.max) return null;
  const sameSpeaker = speakerOf(d) === speakerOf(f);
  const text = joinCueTextPair(d.content, f.content, sameSpeaker ? undefined : limits.separator);
  if (graphemeCount(text) > limits.budget) return null;
  return { text, sameSpeaker };
}

export function mergeShortCues<T extends PresentationCue>(
  cues: T[],
  speakerOf: SpeakerOf,
  options: MergeOptions,
): (T | MergedCue<T>)[] {
  if (!options.enabled || cues.length < 2) return cues;
  const limits = limitsOf(options);
  const out: (T | MergedCue<T>)[] = [];
  for (let i = 0; i < cues.length; i++) {
    const d = cues[i];
    const f = cues[i + 1];
    const pair = f ? candidate(d, f, speakerOf, limits) : null;
    if (pair) {
      out.push(merged([d, f], pair.text));
      i++;
    } else out.push(d);
  }
  return out;
}

export interface CuePairs<T extends PresentationCue> {
  source: T[];
  translation: T[];
}

/** Merges the source track and carries its translation along; neither merges when the translation would overflow. */
export function mergeShortCuePairs<T extends PresentationCue>(
  tracks: CuePairs<T>,
  speakerOf: SpeakerOf,
  options: MergeOptions,
): CuePairs<T | MergedCue<T>> {
  const { source, translation } = tracks;
  if (!options.enabled || source.length < 2) return tracks;
  const limits = limitsOf(options);
  const used = new Set<T>();
  const replaced = new Map<T, MergedCue<T>>();
  const dropped = new Set<T>();
  const out: (T | MergedCue<T>)[] = [];
  for (let i = 0; i < source.length; i++) {
    const d = source[i];
    const f = source[i + 1];
    const pair = f ? candidate(d, f, speakerOf, limits) : null;
    if (!pair) {
      out.push(d);
      continue;
    }
    const from = d.startTime;
    const to = endOf(f);
    const under = translation.filter((t) => !used.has(t) && t.startTime < to && endOf(t) > from);
    if (under.length >= 2) {
      const text = joinCueTexts(
        under.map((t) => t.content),
        pair.sameSpeaker ? undefined : limits.separator,
      );
      if (graphemeCount(text) > limits.translationBudget) {
        out.push(d);
        continue;
      }
      // A merged translation belongs to the clause group of its source pair.
      const mergedTranslation = merged(under, text);
      if (d.clauseGroupId === undefined) delete mergedTranslation.clauseGroupId;
      else mergedTranslation.clauseGroupId = d.clauseGroupId;
      replaced.set(under[0], mergedTranslation);
      for (const t of under.slice(1)) dropped.add(t);
    }
    for (const t of under) used.add(t);
    out.push(merged([d, f], pair.text));
    i++;
  }
  const translationOut: (T | MergedCue<T>)[] = [];
  for (const t of translation) {
    if (dropped.has(t)) continue;
    translationOut.push(replaced.get(t) ?? t);
  }
  return { source: out, translation: translationOut };
}
