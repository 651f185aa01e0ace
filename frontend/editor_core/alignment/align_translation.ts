import type { TextElement } from "../model";
import type { TextCommands } from "../native_commands";
import { MAX_CHARS_PER_LINE, MAX_LINES, type SegmentationConfig } from "../stores/subtitle_segmentation";
import { graphemeCount } from "./grapheme_count";

export interface AlignmentInput {
  groupElements: TextElement[];
  translatedText: string;
  translationSegmentationConfig: SegmentationConfig;
  sourceSegmentationConfig?: SegmentationConfig;
}

export interface AlignmentResult {
  translationSegments: string[];
  sourceSplit: string[] | null;
}

export function cueCharBudget(config?: Partial<SegmentationConfig> | null): number {
  return (config?.maxCharsPerLine ?? MAX_CHARS_PER_LINE) * (config?.maxLines ?? MAX_LINES);
}

function logFallback(label: string, details: Record<string, unknown>): void {
  console.warn(`[subtitle] translation alignment fallback (${label})`, details);
}

/** A list cut to at most r items, the rest joined into the last. */
export async function fold(cmd: TextCommands, items: string[], r: number): Promise<string[]> {
  if (items.length <= r) return items;
  return [...items.slice(0, r - 1), await cmd.joinCueTexts(items.slice(r - 1))];
}

async function alignWithinBudget(cmd: TextCommands, input: AlignmentInput, n: number): Promise<string[] | null> {
  const budget = cueCharBudget(input.translationSegmentationConfig);
  if (graphemeCount(input.translatedText.trim()) > budget * n) return null;
  const forced = await cmd.alignTextToCount(input.translatedText, n, input.translationSegmentationConfig);
  if (forced.length !== n) return null;
  return forced.every((piece) => graphemeCount(piece.trim()) <= budget) ? forced : null;
}

/** Cuts a clause group's translation into cues, re-cutting the source where it must. */
export async function alignTranslationToGroup(cmd: TextCommands, input: AlignmentInput): Promise<AlignmentResult> {
  const n = input.groupElements.length;
  if (n === 0) return { translationSegments: [], sourceSplit: null };
  const tConfig = input.translationSegmentationConfig;
  const sConfig = input.sourceSegmentationConfig ?? tConfig;
  const natural = await cmd.segmentTranslationText(input.translatedText, tConfig);
  if (n === 1 && natural.length <= 1) {
    return { translationSegments: natural.length === 1 ? natural : [input.translatedText], sourceSplit: null };
  }
  if (natural.length <= n) {
    const forced = await cmd.alignTextToCount(input.translatedText, n, tConfig);
    if (forced.length === n) return { translationSegments: forced, sourceSplit: null };
    logFallback("rebalance-count-mismatch", { sourceCueCount: n, forced: forced.length, natural: natural.length });
    return { translationSegments: natural, sourceSplit: null };
  }
  const withinBudget = await alignWithinBudget(cmd, input, n);
  if (withinBudget) return { translationSegments: withinBudget, sourceSplit: null };

  const joined = await cmd.joinCueTexts(input.groupElements.map((e) => e.content));
  const sourceSplit = await cmd.alignTextToCount(joined, natural.length, sConfig);
  if (sourceSplit.length === natural.length) return { translationSegments: natural, sourceSplit };

  const s = sourceSplit.length;
  const repacked = await cmd.alignTextToCount(input.translatedText, s, tConfig);
  if (repacked.length === s) {
    logFallback("repacked-to-source", { sourceCueCount: n, natural: natural.length, sourceSplit: s });
    return { translationSegments: repacked, sourceSplit };
  }
  const r = Math.min(repacked.length, s);
  if (r === 0) {
    logFallback("collapsed-to-single", { sourceCueCount: n, repacked: repacked.length, sourceSplit: s });
    return { translationSegments: [input.translatedText], sourceSplit: null };
  }
  logFallback("folded-to-common-count", {
    sourceCueCount: n,
    repacked: repacked.length,
    sourceSplit: s,
    finalCount: r,
  });
  return { translationSegments: await fold(cmd, repacked, r), sourceSplit: await fold(cmd, sourceSplit, r) };
}
