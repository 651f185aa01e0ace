// A picker of the voice list: each voice's name and tone; "Choose voice" until one is chosen.
import type { DubVoice } from "../../../../services/dubbing";

export const voiceLabel = (voice: DubVoice) => (voice.tone ? `${voice.name} · ${voice.tone}` : voice.name);

export function VoicePicker({
  label,
  voices,
  value,
  disabled,
  onChange,
}: {
  label: string;
  voices: readonly DubVoice[];
  value: string | null;
  disabled?: boolean;
  onChange(voiceId: string): void;
}) {
  const known = voices.some((v) => v.voiceId === value);
  return (
    <select
      aria-label={label}
      value={known ? (value ?? "") : ""}
      disabled={disabled}
      onChange={(e) => onChange(e.target.value)}
      className="bg-background h-7 w-full min-w-0 rounded-md border px-1 text-xs disabled:opacity-50"
    >
      {!known && (
        <option value="" disabled>
          Choose voice
        </option>
      )}
      {voices.map((v) => (
        <option key={v.voiceId} value={v.voiceId}>
          {voiceLabel(v)}
        </option>
      ))}
    </select>
  );
}
