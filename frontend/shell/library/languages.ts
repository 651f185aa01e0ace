// The languages the create dialog offers, by their names in the language table.
export const SOURCE_LANGUAGES: [string, string][] = [
  ["en", "English"],
  ["es", "Spanish"],
  ["it", "Italian"],
  ["fr", "French"],
  ["de", "German"],
  ["pt", "Portuguese"],
  ["ru", "Russian"],
  ["ja", "Japanese"],
  ["zh", "Chinese"],
  ["th", "Thai"],
  ["ko", "Korean"],
  ["ar", "Arabic"],
  ["hi", "Hindi"],
  ["vi", "Vietnamese"],
  ["tr", "Turkish"],
  ["id", "Indonesian"],
  ["lo", "Lao"],
  ["fil", "Filipino"],
  ["ms", "Malay"],
  ["km", "Khmer"],
  ["my", "Burmese"],
];

const NEVER_TRANSLATED = new Set(["lo", "km", "my"]);
export const TRANSLATION_LANGUAGES = SOURCE_LANGUAGES.filter(([code]) => !NEVER_TRANSLATED.has(code));
