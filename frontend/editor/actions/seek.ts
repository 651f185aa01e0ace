// Moving the playhead within the timeline.
import type { EditorCore } from "../../editor_core/editor_core";

/** Frame steps at an unknown rate move by a frame of 30 fps rather than to an end. */
export const FALLBACK_FPS = 30;

export function frameDuration(core: EditorCore): number {
  const fps = core.project.getActiveOrNull()?.settings.fps ?? 0;
  return 1 / (fps > 0 ? fps : FALLBACK_FPS);
}

/** Seeks to a time held within 0 .. the timeline's end. */
export function seekWithin(core: EditorCore, time: number): void {
  const end = core.timeline.getTotalDuration();
  core.playback.seek({ time: Math.min(end, Math.max(0, time)) });
}

export const seekBy = (core: EditorCore, delta: number) => seekWithin(core, core.playback.currentTime + delta);
