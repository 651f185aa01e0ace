// The ruler's tick and label spacing for a zoom and frame rate, its label
// text, and which ticks lie near the view.
import { pixelsPerSecond } from "./geometry";

const LABEL_FRAMES = [2, 3, 5, 10, 15];
const TICK_FRAMES = [1, 2, 3, 5, 10, 15];
const SECONDS = [1, 2, 3, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600];
const MIN_LABEL_PX = 120;
const MIN_TICK_PX = 18;
const EPS = 0.0001;

function interval(s: number, f: number, fps: number, frames: number[], minPx: number): number {
  const n = frames.find((k) => f * k >= minPx);
  if (n !== undefined) return n / fps;
  return SECONDS.find((m) => s * m >= minPx) ?? 60;
}

export function rulerIntervals({ zoomLevel, fps }: { zoomLevel: number; fps: number }): {
  labelIntervalSeconds: number;
  tickIntervalSeconds: number;
} {
  const s = pixelsPerSecond(zoomLevel);
  const f = s / fps;
  const label = interval(s, f, fps, LABEL_FRAMES, MIN_LABEL_PX);
  let tick = interval(s, f, fps, TICK_FRAMES, MIN_TICK_PX);
  const L = Math.round(label * fps);
  const T = Math.round(tick * fps);
  if (T === 0 || L % T !== 0) {
    const o = TICK_FRAMES.find((k) => L % k === 0 && f * k >= MIN_TICK_PX);
    if (o !== undefined) tick = o / fps;
    else {
      const m = SECONDS.find((k) => {
        const q = label / k;
        return Math.abs(q - Math.round(q)) < EPS && s * k >= MIN_TICK_PX;
      });
      tick = m ?? label;
    }
  }
  return { labelIntervalSeconds: label, tickIntervalSeconds: tick };
}

const two = (n: number): string => String(n).padStart(2, "0");

/** "00:02" or "1:00:00" on whole seconds, else the frame within the second: "12f". */
export function rulerLabel({ timeInSeconds, fps }: { timeInSeconds: number; fps: number }): string {
  const whole = Math.round(timeInSeconds);
  if (Math.abs(timeInSeconds - whole) < EPS) {
    const h = Math.floor(whole / 3600);
    const m = Math.floor((whole % 3600) / 60);
    const sec = whole % 60;
    return h > 0 ? `${h}:${two(m)}:${two(sec)}` : `${two(m)}:${two(sec)}`;
  }
  const fraction = timeInSeconds - Math.floor(timeInSeconds);
  return `${Math.round(fraction * fps)}f`;
}

export interface RulerTick {
  time: number;
  label: string | null;
}

/** The ticks near the view, each with its label when it falls on a label interval. */
export function rulerTicks({
  zoomLevel,
  fps,
  drawnDuration,
  scrollLeft,
  viewWidth,
  overscan = 200,
}: {
  zoomLevel: number;
  fps: number;
  drawnDuration: number;
  scrollLeft: number;
  viewWidth: number;
  overscan?: number;
}): RulerTick[] {
  const s = pixelsPerSecond(zoomLevel);
  const { labelIntervalSeconds: label, tickIntervalSeconds: tick } = rulerIntervals({ zoomLevel, fps });
  const count = Math.ceil(drawnDuration / tick) + 1;
  const first = Math.floor(Math.max(0, (scrollLeft - overscan) / s) / tick);
  const last = Math.min(count - 1, Math.ceil((scrollLeft + viewWidth + overscan) / s / tick));
  const ticks: RulerTick[] = [];
  for (let i = first; i <= last; i++) {
    const time = i * tick;
    if (time > drawnDuration + EPS) break;
    const rem = time % label;
    const onLabel = rem < EPS || rem > label - EPS;
    ticks.push({ time, label: onLabel ? rulerLabel({ timeInSeconds: time, fps }) : null });
  }
  return ticks;
}
