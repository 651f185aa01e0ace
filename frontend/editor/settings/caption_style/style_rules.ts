// The caption style panel's rules, without React: the style it shows, the
// style it stores, the vertical position as a percentage of the canvas, and
// the outline switch with its remembered width.
import type { CanvasSize, TextElement } from "../../../editor_core/model";
import {
  defaultSubtitleStyle,
  sourceCueY,
  styleFromCue,
  translationCueY,
  type SubtitleStyle,
} from "../../../editor_core/stores/cue_style";

export const FONT_SIZE = { min: 30, max: 60 } as const;
export const STROKE_WIDTH = { min: 0, max: 6 } as const;
export const MAX_WIDTH = { min: 30, max: 100, unset: 90 } as const;
export const POSITION_PERCENT = { min: 5, max: 95 } as const;
export const DEFAULT_OUTLINE_WIDTH = 3;

export interface FontChoice {
  family: string;
  group: "System fonts" | "Web fonts";
}

export const FONT_CHOICES: readonly FontChoice[] = [
  { family: "Arial", group: "System fonts" },
  { family: "Helvetica", group: "System fonts" },
  { family: "Times New Roman", group: "System fonts" },
  { family: "Georgia", group: "System fonts" },
  { family: "Inter", group: "Web fonts" },
  { family: "Roboto", group: "Web fonts" },
  { family: "Open Sans", group: "Web fonts" },
  { family: "Playfair Display", group: "Web fonts" },
  { family: "Comic Neue", group: "Web fonts" },
];

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** What the panel shows: the stored style, else the first cue's, else the default, with the fixed fields set. */
export function effectiveStyle(
  stored: SubtitleStyle | null | undefined,
  firstCue: TextElement | null | undefined,
  canvas: CanvasSize,
): SubtitleStyle {
  const base = stored ?? (firstCue ? styleFromCue(firstCue) : defaultSubtitleStyle(canvas));
  return {
    ...base,
    fontSize: clamp(isNumber(base.fontSize) ? base.fontSize : FONT_SIZE.min, FONT_SIZE.min, FONT_SIZE.max),
    textAlign: "center",
    positionX: 0,
    textDecoration: "none",
    color: "#FFFFFF",
    strokeColor: "#000000",
    backgroundColor: base.backgroundColor === "transparent" ? "transparent" : "#000000",
  };
}

/** What the store keeps: each limited value within its range, the fixed fields set. */
export function normaliseStyle(style: SubtitleStyle): SubtitleStyle {
  const out: SubtitleStyle = { ...style, textAlign: "center", positionX: 0, textDecoration: "none" };
  if (isNumber(style.fontSize)) out.fontSize = clamp(style.fontSize, FONT_SIZE.min, FONT_SIZE.max);
  if (isNumber(style.strokeWidth)) out.strokeWidth = clamp(style.strokeWidth, STROKE_WIDTH.min, STROKE_WIDTH.max);
  if (isNumber(style.maxWidth)) out.maxWidth = clamp(style.maxWidth, MAX_WIDTH.min, MAX_WIDTH.max);
  out.opacity = clamp(isNumber(style.opacity) ? style.opacity : 1, 0, 1);
  return out;
}

const heightOf = (h: number) => (h > 0 ? h : 1080);

/** "Position Y" as a percentage from the top: 50 is the centre of the canvas. */
export function positionPercent(positionY: number, canvasHeight: number): number {
  return Math.round((positionY / heightOf(canvasHeight) + 0.5) * 100);
}

/** The cue offset from the canvas centre (positive below) for a percentage from the top. */
export function positionYOfPercent(percent: number, canvasHeight: number): number {
  return Math.round((percent / 100 - 0.5) * heightOf(canvasHeight));
}

/** How far a translation sits beyond its source cue. */
export function translationGap(canvasHeight: number): number {
  return translationCueY(canvasHeight) - sourceCueY(canvasHeight);
}

export interface OutlineSwitch {
  style: Partial<Pick<SubtitleStyle, "strokeColor" | "strokeWidth">>;
  remembered: number;
}

/** The outline switch: off keeps the width to come back to, on brings it back. */
export function switchOutline(
  style: Pick<SubtitleStyle, "strokeWidth">,
  on: boolean,
  remembered: number,
): OutlineSwitch {
  if (on) return { style: { strokeColor: "#000000", strokeWidth: remembered }, remembered };
  const width = isNumber(style.strokeWidth) && style.strokeWidth > 0 ? style.strokeWidth : DEFAULT_OUTLINE_WIDTH;
  return { style: { strokeWidth: 0 }, remembered: width };
}
