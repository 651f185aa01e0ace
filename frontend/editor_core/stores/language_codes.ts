// Language code normalisation for the line settings. The shell's language
// table is the full one; this holds the codes and ISO 639-3 tags it needs.
const CODES: Record<string, string> = {
  en: "eng",
  es: "spa",
  it: "ita",
  fr: "fra",
  de: "deu",
  pt: "por",
  ru: "rus",
  ja: "jpn",
  zh: "zho",
  th: "tha",
  ko: "kor",
  ar: "ara",
  hi: "hin",
  vi: "vie",
  tr: "tur",
  nl: "nld",
  pl: "pol",
  sv: "swe",
  uk: "ukr",
  id: "ind",
  lo: "lao",
  fil: "fil",
  ms: "msa",
  km: "khm",
  my: "mya",
};
const ALIASES: Record<string, string> = { cmn: "zh", tl: "fil", tgl: "fil", zsm: "ms", bur: "my" };
for (const [code, iso3] of Object.entries(CODES)) if (!(iso3 in ALIASES)) ALIASES[iso3] = code;

function lookup(code: string): string | null {
  if (code in CODES) return code;
  return ALIASES[code] ?? null;
}

/** A code from outside to one of the table's codes, or null. */
export function normalizeLanguageCode(raw: string | null | undefined): string | null {
  if (!raw) return null;
  const lower = raw.toLowerCase();
  const direct = lookup(lower);
  if (direct) return direct;
  const cut = lower.includes("-") ? lower.split("-")[0] : lower.split("_")[0];
  return lookup(cut);
}
