// SubRip and WebVTT text of the exported cues. Cue text is cleaned so that
// every file reads back cue for cue: no carriage return, no empty line inside
// a cue (a blank line ends a cue in both formats), and in WebVTT "&", "<" and
// ">" escaped (which also breaks up a "-->" in the text).

export type SubtitleFormat = "srt" | "vtt";
export type ExportMode = "source" | "translation" | "bilingual";

export interface ExportCue {
  startTime: number;
  endTime: number;
  text: string;
}

/** Hours (two digits at least), minutes, seconds, then the separator and milliseconds. */
export function formatTimestamp(seconds: number, separator: "," | "."): string {
  const total = Math.max(0, Math.round(seconds * 1000));
  const ms = total % 1000;
  const s = Math.floor(total / 1000) % 60;
  const m = Math.floor(total / 60000) % 60;
  const h = Math.floor(total / 3600000);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(h)}:${two(m)}:${two(s)}${separator}${String(ms).padStart(3, "0")}`;
}

/** The cue's lines without carriage returns and without empty lines. */
export function cleanCueText(text: string): string {
  return text
    .replace(/\r/gu, "")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .join("\n");
}

/** The text a cue is written with in a mode; the translation falls back to the source. */
export function cueTextForMode(source: string, translation: string, mode: ExportMode): string {
  const s = cleanCueText(source);
  const t = cleanCueText(translation);
  if (mode === "source") return s;
  if (mode === "translation") return t || s;
  return [s, t].filter(Boolean).join("\n");
}

const escapeVtt = (text: string) => text.replace(/&/gu, "&amp;").replace(/</gu, "&lt;").replace(/>/gu, "&gt;");

/** The file's text: numbered blocks from 1, cues without text left out. */
export function buildSubtitleFile(cues: readonly ExportCue[], format: SubtitleFormat): string {
  const separator = format === "srt" ? "," : ".";
  const lines: string[] = format === "vtt" ? ["WEBVTT", ""] : [];
  let number = 0;
  for (const cue of cues) {
    const text = cleanCueText(cue.text);
    if (!text) continue;
    number += 1;
    lines.push(
      String(number),
      `${formatTimestamp(cue.startTime, separator)} --> ${formatTimestamp(cue.endTime, separator)}`,
      format === "vtt" ? escapeVtt(text) : text,
      "",
    );
  }
  if (lines.length === 0) return "";
  return lines.join("\n");
}
