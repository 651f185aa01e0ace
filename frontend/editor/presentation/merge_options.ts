// The limits a merge of two short cues must respect, from the line settings
// and the user's switch.
import {
  HARD_PAUSE_MS,
  MAX_UTTERANCE_MS,
  MIN_DURATION_MS,
  type SubtitleSegmentationState,
} from "../../editor_core/stores/subtitle_segmentation";
import { SPEAKER_SEPARATOR } from "./join_text";

export interface MergeOptions {
  enabled: boolean;
  minCueMs: number;
  maxCueMs: number;
  maxLines: number;
  maxCharsPerLine: number;
  translationMaxCharsPerLine?: number;
  hardPauseMs: number;
  speakerSeparator: string;
}

type LineSettings = Pick<SubtitleSegmentationState, "maxLines" | "getMaxCharsPerLine">;

export function presentationMergeOptions(
  sourceLanguage: string | null | undefined,
  translationLanguage: string | null | undefined,
  settings: { lines: LineSettings; mergeEnabled: boolean },
): MergeOptions {
  const { lines } = settings;
  return {
    enabled: settings.mergeEnabled,
    minCueMs: MIN_DURATION_MS,
    maxCueMs: MAX_UTTERANCE_MS,
    maxLines: lines.maxLines,
    maxCharsPerLine: lines.getMaxCharsPerLine(sourceLanguage || "auto"),
    translationMaxCharsPerLine: lines.getMaxCharsPerLine(translationLanguage || sourceLanguage || "auto"),
    hardPauseMs: HARD_PAUSE_MS,
    speakerSeparator: SPEAKER_SEPARATOR,
  };
}
