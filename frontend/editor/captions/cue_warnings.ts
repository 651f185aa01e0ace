// Cues that break the subtitle limits: a text longer than its language's
// budget, a cue shorter than 1 s or longer than 7 s. Warnings only inform.
import { MAX_DURATION_MS, MIN_DURATION_MS } from "../../editor_core/stores/subtitle_segmentation";
import { graphemeCount } from "../../editor_core/alignment/grapheme_count";
import { stripClauseEnding, type CueTextOptions } from "../presentation";
import type { CueListItem } from "./cue_list";

export interface CueWarning {
  isSourceOverLimit: boolean;
  isTranslationOverLimit: boolean;
  isDurationOutOfRange: boolean;
  hasWarning: boolean;
}

export interface Budgets {
  source: number | null;
  translation: number | null;
}

const GENERATION_LIMIT = 10_000;

/** Grapheme counts of texts in two generations: a full current map becomes the previous one. */
export class GraphemeCounter {
  private current = new Map<string, number>();
  private previous = new Map<string, number>();

  count(text: string): number {
    const hit = this.current.get(text);
    if (hit !== undefined) return hit;
    const old = this.previous.get(text);
    const n = old ?? graphemeCount(text);
    if (this.current.size >= GENERATION_LIMIT) {
      this.previous = this.current;
      this.current = new Map();
    }
    this.current.set(text, n);
    return n;
  }
}

export const sharedGraphemeCounter = new GraphemeCounter();

export const durationMs = (duration: number) => Math.round(duration * 1000);

/** The texts a row shows and measures: the source after the strip, the translation trimmed then stripped. */
export function shownTexts(item: CueListItem, options: CueTextOptions): { source: string; translation: string } {
  return {
    source: stripClauseEnding(item.element.content ?? "", options),
    translation: stripClauseEnding((item.translationElement?.content ?? "").trim(), options),
  };
}

export function cueWarning(
  item: CueListItem,
  budgets: Budgets,
  options: CueTextOptions,
  counter: GraphemeCounter = sharedGraphemeCounter,
): CueWarning {
  const texts = shownTexts(item, options);
  const isSourceOverLimit = budgets.source !== null && counter.count(texts.source) > budgets.source;
  const isTranslationOverLimit =
    item.translationTrackId !== undefined &&
    budgets.translation !== null &&
    counter.count(texts.translation) > budgets.translation;
  const ms = durationMs(item.element.duration);
  const isDurationOutOfRange = ms < MIN_DURATION_MS || ms > MAX_DURATION_MS;
  return {
    isSourceOverLimit,
    isTranslationOverLimit,
    isDurationOutOfRange,
    hasWarning: isSourceOverLimit || isTranslationOverLimit || isDurationOutOfRange,
  };
}

/** The flagged cue to step to from time `t`, wrapping around; null without one. */
export function stepWarning(flagged: CueListItem[], t: number, direction: "next" | "previous"): CueListItem | null {
  if (flagged.length === 0) return null;
  if (direction === "next") return flagged.find((i) => i.element.startTime > t) ?? flagged[0];
  for (let k = flagged.length - 1; k >= 0; k--) if (flagged[k].element.startTime < t) return flagged[k];
  return flagged[flagged.length - 1];
}

export const warningCountText = (n: number) => `${n} ${n === 1 ? "warning" : "warnings"}`;
