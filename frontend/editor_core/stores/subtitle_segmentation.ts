import { createStore, type StateCreator } from "zustand/vanilla";
import { normalizeLanguageCode } from "./language_codes";

export const MAX_LINES_MIN = 1;
export const MAX_LINES_MAX = 2;
export const MAX_CHARS_PER_LINE_MIN = 10;
export const MAX_CHARS_PER_LINE_MAX = 80;

// Interface defaults where a configuration lacks a value.
export const HARD_PAUSE_MS = 800;
export const MAX_UTTERANCE_MS = 6000;
export const MAX_LINES = 2;
export const MAX_CHARS_PER_LINE = 42;
export const MIN_DURATION_MS = 1000;
export const MAX_DURATION_MS = 7000;

const DEFAULT_CHARS: Record<string, number> = {
  en: 42,
  es: 42,
  it: 42,
  fr: 42,
  de: 42,
  pt: 42,
  tr: 42,
  ja: 25,
  zh: 25,
  ko: 25,
  th: 38,
  ru: 38,
  ar: 38,
  hi: 38,
  vi: 38,
};

/** The languages offered in the line settings. */
export const SEGMENTATION_LANGUAGES = [
  "en",
  "es",
  "it",
  "fr",
  "de",
  "pt",
  "ru",
  "ja",
  "zh",
  "th",
  "ko",
  "ar",
  "hi",
  "vi",
  "tr",
  "id",
  "lo",
  "fil",
  "ms",
  "km",
  "my",
];

export function defaultCharsPerLine(code: string): number {
  return DEFAULT_CHARS[code] ?? MAX_CHARS_PER_LINE;
}

export interface SegmentationConfig {
  sourceLanguage: string;
  maxLines: number;
  maxCharsPerLine: number;
  [key: string]: unknown;
}

export interface SubtitleSegmentationState {
  maxLines: number;
  charsPerLineOverrides: Record<string, number>;
  getMaxCharsPerLine(language: string): number;
  getCharBudget(language: string): number;
  setMaxLines(value: number): void;
  setCharsPerLineOverride(language: string, value: number): void;
  resetCharsPerLineOverride(language: string): void;
  buildSegmentationConfig(language: string, extra?: Record<string, unknown>): SegmentationConfig;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export const subtitleSegmentationCreator: StateCreator<SubtitleSegmentationState> = (set, get) => ({
  maxLines: 1,
  charsPerLineOverrides: {},
  getMaxCharsPerLine(language) {
    if (language === "auto") return MAX_CHARS_PER_LINE;
    const normalized = normalizeLanguageCode(language);
    const overrides = get().charsPerLineOverrides;
    const key = normalized ?? language;
    if (overrides[key] !== undefined) return overrides[key];
    return normalized ? defaultCharsPerLine(normalized) : MAX_CHARS_PER_LINE;
  },
  getCharBudget(language) {
    return get().getMaxCharsPerLine(language) * get().maxLines;
  },
  setMaxLines(value) {
    if (!Number.isFinite(value)) return;
    set({ maxLines: clamp(Math.round(value), MAX_LINES_MIN, MAX_LINES_MAX) });
  },
  setCharsPerLineOverride(language, value) {
    if (!Number.isFinite(value)) return;
    const v = clamp(Math.round(value), MAX_CHARS_PER_LINE_MIN, MAX_CHARS_PER_LINE_MAX);
    set({ charsPerLineOverrides: { ...get().charsPerLineOverrides, [language]: v } });
  },
  resetCharsPerLineOverride(language) {
    const { [language]: _dropped, ...rest } = get().charsPerLineOverrides;
    set({ charsPerLineOverrides: rest });
  },
  buildSegmentationConfig(language, extra) {
    return {
      sourceLanguage: language,
      maxLines: get().maxLines,
      maxCharsPerLine: get().getMaxCharsPerLine(language),
      ...extra,
    };
  },
});

/** Parses the "Max lines per cue" field: a text that is not a number gives null (ignored). */
export function parseMaxLinesField(text: string): number | null {
  const v = Number.parseInt(text, 10);
  return Number.isFinite(v) ? clamp(v, MAX_LINES_MIN, MAX_LINES_MAX) : null;
}

/**
 * Commits a characters-per-line field: null when nothing is to be stored (a
 * text that does not parse restores the shown value; an unchanged value is
 * not stored again), else the clamped value.
 */
export function parseCharsPerLineField(text: string, shown: number): number | null {
  const v = Number.parseInt(text, 10);
  if (!Number.isFinite(v)) return null;
  const clamped = clamp(v, MAX_CHARS_PER_LINE_MIN, MAX_CHARS_PER_LINE_MAX);
  return clamped === shown ? null : clamped;
}

export const SEGMENTATION_PERSISTED = ["maxLines", "charsPerLineOverrides"] as const;

export function createSubtitleSegmentationStore() {
  return createStore<SubtitleSegmentationState>()(subtitleSegmentationCreator);
}
