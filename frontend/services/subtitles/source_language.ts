// The language of a transcript: by the scripts of its words first, then what
// the backend reported, then what the job was asked for, else English.
import type { TimedTokenInput } from "../../platform/commands";
import { normalizeLanguageCode } from "../../editor_core/stores/language_codes";

type ScriptClass = "th" | "lo" | "km" | "my" | "hi" | "ar" | "ru" | "ko" | "ja" | "zh" | "latin";

// Counted for the first class whose ranges hold the code unit.
const RANGES: [ScriptClass, [number, number][]][] = [
  ["th", [[0x0e00, 0x0e7f]]],
  ["lo", [[0x0e80, 0x0eff]]],
  [
    "km",
    [
      [0x1780, 0x17ff],
      [0x19e0, 0x19ff],
    ],
  ],
  [
    "my",
    [
      [0x1000, 0x109f],
      [0xaa60, 0xaa7f],
      [0xa9e0, 0xa9ff],
    ],
  ],
  ["hi", [[0x0900, 0x097f]]],
  [
    "ar",
    [
      [0x0600, 0x06ff],
      [0x0750, 0x077f],
      [0x08a0, 0x08ff],
    ],
  ],
  ["ru", [[0x0400, 0x04ff]]],
  [
    "ko",
    [
      [0x1100, 0x11ff],
      [0x3130, 0x318f],
      [0xac00, 0xd7af],
    ],
  ],
  [
    "ja",
    [
      [0x3040, 0x309f],
      [0x30a0, 0x30ff],
    ],
  ],
  [
    "zh",
    [
      [0x4e00, 0x9fff],
      [0x3400, 0x4dbf],
      [0xf900, 0xfaff],
    ],
  ],
  ["latin", [[0x0041, 0x024f]]],
];

const TIE_ORDER: ScriptClass[] = ["th", "lo", "km", "my", "ja", "zh", "ko", "ar", "hi", "ru", "latin"];
const MIN_COUNTED = 20;

function classOf(unit: number): ScriptClass | null {
  for (const [name, ranges] of RANGES) if (ranges.some(([lo, hi]) => unit >= lo && unit <= hi)) return name;
  return null;
}

/** The language the words' scripts show, or null (too few characters, or Latin script). */
export function detectScriptLanguage(tokens: readonly TimedTokenInput[]): string | null {
  const counts = new Map<ScriptClass, number>();
  for (const token of tokens) {
    if (token.type !== "word") continue;
    for (let i = 0; i < token.token.length; i++) {
      const name = classOf(token.token.charCodeAt(i));
      if (name) counts.set(name, (counts.get(name) ?? 0) + 1);
    }
  }
  // Japanese text mixes kana with the ideographs it shares with Chinese.
  if ((counts.get("ja") ?? 0) > 0 && (counts.get("zh") ?? 0) > 0) {
    counts.set("ja", counts.get("ja")! + counts.get("zh")!);
    counts.set("zh", 0);
  }
  let total = 0;
  for (const n of counts.values()) total += n;
  if (total < MIN_COUNTED) return null;
  let best: ScriptClass | null = null;
  for (const name of TIE_ORDER) if ((counts.get(name) ?? 0) > (best ? counts.get(best)! : 0)) best = name;
  return best === "latin" ? null : best;
}

const normalizedOrSame = (code: string) => normalizeLanguageCode(code) ?? code;

export function resolveSourceLanguage(args: {
  tokens: readonly TimedTokenInput[];
  detectedLanguage?: string | null;
  artifactLanguage?: string | null;
}): string {
  const detected = detectScriptLanguage(args.tokens);
  if (detected) return detected;
  if (args.detectedLanguage) return normalizedOrSame(args.detectedLanguage);
  if (args.artifactLanguage && args.artifactLanguage !== "auto") return normalizedOrSame(args.artifactLanguage);
  return "en";
}
