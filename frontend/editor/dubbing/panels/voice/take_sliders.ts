// The pitch and lead-in pad sliders: moves without undo steps, the release as one.
import type { DubTake } from "../../../../editor_core/dubbing";
import type { DubbingState, DubTakeView } from "../../state";

export interface TakeSlider {
  label: string;
  min: number;
  max: number;
  step: number;
  /** A mark on the track, if any. */
  mark?: number;
  value(take: DubTakeView): number;
  hint(value: number): string;
  patch(value: number): Partial<DubTake>;
}

export const pitchSlider: TakeSlider = {
  label: "Pitch",
  min: -6,
  max: 6,
  step: 1,
  mark: 0,
  value: (t) => t.pitch,
  hint: (v) => `${v > 0 ? "+" : ""}${v} st`,
  patch: (v) => ({ pitch: Math.round(v) }),
};

export const padSlider: TakeSlider = {
  label: "Lead-in pad",
  min: 0,
  max: 400,
  step: 10,
  value: (t) => t.padStartMs,
  hint: (v) => `${v} ms`,
  patch: (v) => ({ padStartMs: Math.round(v / 10) * 10 }),
};

export const moveSlider = (s: DubbingState, take: DubTakeView, slider: TakeSlider, value: number) =>
  s.patchTakeTransient(take.takeId, slider.patch(value));
export const commitSlider = (s: DubbingState, take: DubTakeView, slider: TakeSlider, value: number) =>
  s.patchTake(take.takeId, slider.patch(value));
