// The fixed lists of dubbing mode: the voices used until (or unless) the
// backend's list arrives, the emotions and the speaker colours.
import type { DubVoice } from "../../../services/dubbing";

export const FALLBACK_VOICES: readonly DubVoice[] = [
  { voiceId: "fallback-atlas", name: "Atlas", tone: "Warm baritone" },
  { voiceId: "fallback-iris", name: "Iris", tone: "Bright soprano" },
  { voiceId: "fallback-orson", name: "Orson", tone: "Aged tenor" },
  { voiceId: "fallback-kestrel", name: "Kestrel", tone: "Gravel mid" },
];

export const EMOTIONS = ["Neutral", "Calm", "Assertive", "Tense", "Warm", "Menacing", "Pleading"] as const;
export const DEFAULT_EMOTION = "Neutral";

export const SPEAKER_COLORS = [
  "oklch(0.58 0.14 264)",
  "oklch(0.62 0.13 350)",
  "oklch(0.62 0.11 195)",
  "oklch(0.66 0.12 70)",
  "oklch(0.6 0.13 300)",
  "oklch(0.62 0.13 150)",
] as const;

export const speakerColor = (k: number): string => SPEAKER_COLORS[k % SPEAKER_COLORS.length];
