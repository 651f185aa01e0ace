export type TimeFormat = "MM:SS" | "HH:MM:SS" | "HH:MM:SS:CS" | "HH:MM:SS:FF";

// Frame-aligned times such as 1.16 s are stored as 1.1599999...; without this
// nudge the floor shows one frame (or hundredth) less.
const FLOOR_EPSILON = 1e-6;

const two = (n: number) => String(n).padStart(2, "0");

export function formatTime(seconds: number, format: TimeFormat = "HH:MM:SS:CS", fps?: number): string {
  if (format === "HH:MM:SS:FF" && !fps) throw new Error("FPS is required for HH:MM:SS:FF format");
  const t = Math.max(0, seconds);
  const hours = Math.floor(t / 3600);
  const minutes = Math.floor((t % 3600) / 60);
  const secs = Math.floor(t % 60);
  const fraction = t - Math.floor(t);
  switch (format) {
    case "MM:SS":
      return `${two(Math.floor(t / 60))}:${two(secs)}`;
    case "HH:MM:SS":
      return `${two(hours)}:${two(minutes)}:${two(secs)}`;
    case "HH:MM:SS:CS":
      return `${two(hours)}:${two(minutes)}:${two(secs)}:${two(Math.min(99, Math.floor(fraction * 100 + FLOOR_EPSILON)))}`;
    case "HH:MM:SS:FF": {
      // The last frame number of a second is ceil(fps) - 1: at 29.97 fps
      // fps - 1 would cap the count at a fraction.
      const last = Math.ceil(fps as number) - 1;
      const frames = Math.min(last, Math.floor(fraction * (fps as number) + FLOOR_EPSILON));
      return `${two(hours)}:${two(minutes)}:${two(secs)}:${two(frames)}`;
    }
  }
}

const PARTS: Record<TimeFormat, number> = { "MM:SS": 2, "HH:MM:SS": 3, "HH:MM:SS:CS": 4, "HH:MM:SS:FF": 4 };

/** The time of a text in the format, or null. */
export function parseTime(text: string, format: TimeFormat = "HH:MM:SS:CS", fps?: number): number | null {
  const parts = text.trim().split(":");
  if (parts.length !== PARTS[format]) return null;
  if (!parts.every((p) => /^\d+$/.test(p))) return null;
  const n = parts.map(Number);
  if (format === "MM:SS") {
    const [m, s] = n;
    return s >= 60 ? null : m * 60 + s;
  }
  const [h, m, s] = n;
  if (m >= 60 || s >= 60) return null;
  const base = h * 3600 + m * 60 + s;
  if (format === "HH:MM:SS") return base;
  if (format === "HH:MM:SS:CS") return n[3] >= 100 ? null : base + n[3] / 100;
  if (!fps || n[3] >= fps) return null;
  return base + n[3] / fps;
}

export function snapToFrame(time: number, fps: number): number {
  return Math.round(time * fps) / fps;
}

export function snapToFrameClamped(time: number, fps: number, duration: number): number {
  return Math.min(Math.max(0, snapToFrame(time, fps)), Math.max(0, duration));
}
