// How the overlay lays out one cue: canvas units scaled to the shown video
// area, sizes scaled from a 1080-line picture, and the shared plates.
import type { ShownCue } from "./presentation_cues";

export const REFERENCE_HEIGHT = 1080;

export interface OverlaySizes {
  canvasWidth: number;
  canvasHeight: number;
  videoAreaWidth: number;
  videoAreaHeight: number;
}

export function scaleFactors(s: OverlaySizes): { sx: number; sy: number } {
  const valid = s.canvasWidth > 0 && s.canvasHeight > 0 && s.videoAreaWidth > 0 && s.videoAreaHeight > 0;
  return valid ? { sx: s.videoAreaWidth / s.canvasWidth, sy: s.videoAreaHeight / s.canvasHeight } : { sx: 1, sy: 1 };
}

/** Font and stroke sizes are given for a 1080-line picture. */
export function scaledToArea(size: number, videoAreaHeight: number): number {
  return videoAreaHeight > 0 ? (size * videoAreaHeight) / REFERENCE_HEIGHT : size;
}

const transformOf = (cue: ShownCue) => {
  const t = cue.transform as { position?: { x?: number; y?: number }; scale?: number; rotate?: number } | undefined;
  return { x: t?.position?.x ?? 0, y: t?.position?.y ?? 0, scale: t?.scale ?? 1, rotate: t?.rotate ?? 0 };
};

const isColor = (c: string | undefined): c is string => !!c && c !== "transparent";

export type CueStyle = Record<string, string>;

/** The inline style of a cue's block (kebab-case properties, as `style.setProperty` takes them). */
export function cueStyle(cue: ShownCue, sizes: OverlaySizes, onPlate: boolean): CueStyle {
  const { sx, sy } = scaleFactors(sizes);
  const t = transformOf(cue);
  const x = (t.x * sx).toFixed(2);
  const y = (t.y * sy).toFixed(2);
  const font = scaledToArea(cue.fontSize ?? 48, sizes.videoAreaHeight);
  const stroke =
    (cue.strokeWidth ?? 0) > 0 && cue.strokeColor
      ? `${2 * scaledToArea(cue.strokeWidth as number, sizes.videoAreaHeight)}px ${cue.strokeColor}`
      : "";
  return {
    position: "absolute",
    left: "50%",
    top: "50%",
    transform: `translate(-50%, -50%) translate(${x}px, ${y}px) scale(${t.scale}) rotate(${t.rotate}deg)`,
    "white-space": "pre-wrap",
    "text-align": cue.textAlign ?? "center",
    "pointer-events": "none",
    width: `${cue.maxWidth ?? 90}%`,
    padding: "4px 8px",
    "z-index": "1",
    "font-size": `${font}px`,
    "font-family": cue.fontFamily ?? "",
    color: cue.color ?? "#ffffff",
    "font-weight": cue.fontWeight ?? "normal",
    "font-style": cue.fontStyle ?? "normal",
    opacity: String(cue.opacity ?? 1),
    "-webkit-text-stroke": stroke,
    "paint-order": stroke ? "stroke fill" : "",
    "background-color": !onPlate && isColor(cue.backgroundColor) ? cue.backgroundColor : "transparent",
  };
}

/** The cues of one clause group share a plate; a cue alone is its own group. */
export function plateKey(cue: ShownCue): string {
  if (cue.clauseGroupId) return `g:${cue.clauseGroupId}`;
  if (cue.clauseGroupIndex !== undefined && cue.clauseGroupIndex !== null) return `g-idx:${cue.clauseGroupIndex}`;
  return `s:${cue.id}`;
}

/** Groups in order of first appearance; a group of two or more with a coloured cue gets a plate of that colour. */
export function plateGroups(cues: ShownCue[]): Map<string, { cues: ShownCue[]; plate: string | null }> {
  const groups = new Map<string, { cues: ShownCue[]; plate: string | null }>();
  for (const cue of cues) {
    const key = plateKey(cue);
    const group = groups.get(key) ?? { cues: [], plate: null };
    group.cues.push(cue);
    groups.set(key, group);
  }
  for (const group of groups.values()) {
    const colored = group.cues.find((c) => isColor(c.backgroundColor));
    group.plate = group.cues.length >= 2 && colored ? (colored.backgroundColor as string) : null;
  }
  return groups;
}

/** What decides whether the overlay must be rebuilt. */
export function overlaySignature(cues: ShownCue[], textOf: (cue: ShownCue) => string, s: OverlaySizes): string {
  const parts = cues.map((c) => {
    const t = transformOf(c);
    return [
      c.id,
      textOf(c),
      c.color,
      c.fontSize,
      c.fontFamily,
      c.fontWeight,
      c.fontStyle,
      c.textAlign,
      c.backgroundColor,
      c.opacity,
      c.strokeColor ?? "",
      c.strokeWidth ?? 0,
      c.maxWidth ?? 90,
      t.x,
      t.y,
      t.scale,
      t.rotate,
    ].join("|");
  });
  const sizes = `|w:${s.videoAreaWidth.toFixed(2)}|h:${s.videoAreaHeight.toFixed(2)}|cw:${s.canvasWidth.toFixed(2)}|ch:${s.canvasHeight.toFixed(2)}`;
  return parts.join(",") + sizes;
}
