import type { CanvasSize, TextElement, TimelineTrack } from "../model";

export interface SubtitleStyle {
  fontFamily: string;
  fontSize: number;
  color: string;
  backgroundColor: string;
  textAlign: string;
  fontWeight: string;
  fontStyle: string;
  textDecoration: string;
  strokeColor: string;
  strokeWidth: number;
  maxWidth: number;
  opacity: number;
  positionX: number;
  positionY: number;
}

export interface ParsedBackground {
  enabled: boolean;
  color: string;
  opacity: number;
}

const DEFAULT_BACKGROUND_OPACITY = 0.75;

/** Vertical cue positions from the canvas centre: source and translation rows. */
export function sourceCueY(canvasHeight: number): number {
  return Math.round((canvasHeight > 0 ? canvasHeight : 1080) * 0.35);
}

export function translationCueY(canvasHeight: number): number {
  return Math.round((canvasHeight > 0 ? canvasHeight : 1080) * 0.42);
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const hex2 = (n: number) => clamp(Math.round(n), 0, 255).toString(16).toUpperCase().padStart(2, "0");
const FUNCTIONAL = /^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*(\d*\.?\d+)\s*)?\)$/i;

export function parseBackgroundColor(text: string | undefined, defaultOpacity: number): ParsedBackground {
  const value = (text ?? "").trim();
  if (value === "transparent") return { enabled: false, color: "#000000", opacity: defaultOpacity };
  if (/^#[0-9a-f]{6}$/i.test(value)) return { enabled: true, color: value.toUpperCase(), opacity: 1 };
  const m = FUNCTIONAL.exec(value);
  if (m) {
    const alpha = m[4] === undefined ? 1 : clamp(Number(m[4]), 0, 1);
    return { enabled: true, color: `#${hex2(+m[1])}${hex2(+m[2])}${hex2(+m[3])}`, opacity: alpha };
  }
  return { enabled: true, color: "#000000", opacity: defaultOpacity };
}

export function formatBackgroundRgba(background: ParsedBackground): string {
  if (!background.enabled) return "transparent";
  const hex = background.color.replace("#", "");
  const r = parseInt(hex.slice(0, 2), 16);
  const g = parseInt(hex.slice(2, 4), 16);
  const b = parseInt(hex.slice(4, 6), 16);
  const a = Math.round(background.opacity * 1000) / 1000;
  return `rgba(${r}, ${g}, ${b}, ${a})`;
}

/** The subtitle cue template's look (a new cue's defaults). */
export const CUE_TEMPLATE_STYLE = {
  fontFamily: "Arial",
  fontSize: 65,
  color: "#ffffff",
  backgroundColor: "transparent",
  textAlign: "center",
  fontWeight: "bold",
  fontStyle: "normal",
  textDecoration: "none",
  strokeColor: "#000000",
  strokeWidth: 3,
  maxWidth: 90,
} as const;

function withBackground(
  fields: Omit<SubtitleStyle, "backgroundColor" | "opacity" | "positionX" | "positionY">,
  background: string | undefined,
  positionX: number,
  positionY: number,
): SubtitleStyle {
  const parsed = parseBackgroundColor(background, DEFAULT_BACKGROUND_OPACITY);
  return {
    ...fields,
    backgroundColor: parsed.enabled ? parsed.color : "transparent",
    opacity: parsed.opacity,
    positionX,
    positionY,
  };
}

export function defaultSubtitleStyle(canvasSize: CanvasSize): SubtitleStyle {
  const { backgroundColor, ...fields } = CUE_TEMPLATE_STYLE;
  return withBackground({ ...fields }, backgroundColor, 0, sourceCueY(canvasSize.height));
}

export function styleFromCue(cue: TextElement): SubtitleStyle {
  const t = CUE_TEMPLATE_STYLE;
  return withBackground(
    {
      fontFamily: cue.fontFamily ?? t.fontFamily,
      fontSize: cue.fontSize ?? t.fontSize,
      color: cue.color ?? t.color,
      textAlign: "center",
      fontWeight: cue.fontWeight ?? t.fontWeight,
      fontStyle: cue.fontStyle ?? t.fontStyle,
      textDecoration: cue.textDecoration ?? t.textDecoration,
      strokeColor: cue.strokeColor ?? t.strokeColor,
      strokeWidth: cue.strokeWidth ?? t.strokeWidth,
      maxWidth: cue.maxWidth ?? t.maxWidth,
    },
    cue.backgroundColor,
    0,
    cue.transform?.position.y ?? 0,
  );
}

export function applySubtitleStyle(cue: TextElement, style: SubtitleStyle): TextElement {
  const background =
    style.backgroundColor === "transparent"
      ? "transparent"
      : formatBackgroundRgba({ enabled: true, color: style.backgroundColor, opacity: style.opacity });
  const transform = cue.transform ?? { scale: 1, position: { x: 0, y: 0 }, rotate: 0 };
  return {
    ...cue,
    fontFamily: style.fontFamily,
    fontSize: style.fontSize,
    color: style.color,
    fontWeight: style.fontWeight,
    fontStyle: style.fontStyle,
    textDecoration: style.textDecoration,
    strokeColor: style.strokeColor,
    strokeWidth: style.strokeWidth,
    maxWidth: style.maxWidth,
    textAlign: "center",
    backgroundColor: background,
    transform: { ...transform, position: { x: 0, y: style.positionY } },
  };
}

/** A translation's style: the source style moved away from the centre by the gap. */
export function translationStyle(style: SubtitleStyle, gap: number): SubtitleStyle {
  return { ...style, positionY: style.positionY >= 0 ? style.positionY + gap : style.positionY - gap };
}

export function applyStyleToTracks(
  tracks: TimelineTrack[],
  style: SubtitleStyle,
  subtitleTrackIds: ReadonlySet<string>,
  translationTrackIds: ReadonlySet<string>,
  gap: number,
): TimelineTrack[] {
  if (subtitleTrackIds.size === 0 && translationTrackIds.size === 0) return tracks;
  const moved = translationStyle(style, gap);
  return tracks.map((track) => {
    const target = subtitleTrackIds.has(track.id) ? style : translationTrackIds.has(track.id) ? moved : null;
    if (!target || track.type !== "text") return track;
    return { ...track, elements: track.elements.map((e) => applySubtitleStyle(e as TextElement, target)) };
  });
}
