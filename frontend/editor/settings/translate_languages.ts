// What the Translate menu offers and remembers: the translation languages
// less the project's source languages, recent ones first, and the limit of
// three languages per project.
import { MAX_CACHED_TRANSLATION_LANGUAGES } from "../../services/subtitles/translation/translation_cache";
import { TRANSLATION_LANGUAGES } from "../../shell/library/languages";

export const MAX_RECENT_LANGUAGES = 5;
export const TARGET_LANGUAGE_KEY = "translation-target-language";
export const RECENT_LANGUAGES_KEY = "translation-recent-languages";

export interface OfferedLanguage {
  code: string;
  name: string;
  tag?: "Recent" | "Cached";
}

export function offeredLanguages(
  recent: readonly string[],
  sourceLanguages: ReadonlySet<string>,
  used: ReadonlySet<string>,
): OfferedLanguage[] {
  const offered = TRANSLATION_LANGUAGES.filter(([code]) => !sourceLanguages.has(code));
  const names = new Map(offered);
  const first = recent.filter((code) => names.has(code));
  const rest = offered.map(([code]) => code).filter((code) => !first.includes(code));
  return [...first, ...rest].map((code) => {
    const tag = used.has(code) ? "Cached" : first.includes(code) ? "Recent" : undefined;
    return { code, name: names.get(code)!, ...(tag ? { tag } : {}) };
  });
}

/** Whether choosing `code` would make a fourth language for the project. */
export const overLanguageLimit = (used: ReadonlySet<string>, code: string) =>
  used.size >= MAX_CACHED_TRANSLATION_LANGUAGES && !used.has(code);

export const LIMIT_MESSAGE = `Translation limit reached (${MAX_CACHED_TRANSLATION_LANGUAGES} languages per project). Please create a new project for additional translations.`;

export const withRecent = (recent: readonly string[], code: string) =>
  [code, ...recent.filter((c) => c !== code)].slice(0, MAX_RECENT_LANGUAGES);

export function progressLabel(progress: { completed: number; total: number } | null): string {
  if (!progress) return "Translating...";
  return `Translating ${Math.min(progress.completed, progress.total)}/${progress.total}...`;
}
