// The take's speed slider: moves patch the take without undo steps; the
// release commits the same patch as one step that undoes the whole drag.
import type { DubTake } from "../../../../editor_core/dubbing";
import type { DubAction } from "../actions";
import type { DubbingState, DubTakeView } from "../../state";

export const SPEED_MIN = 0.5;
export const SPEED_MAX = 2;
export const SPEED_STEP = 0.01;

export const speedPatch = (value: number): Partial<DubTake> => ({
  speed: Math.round(value * 100) / 100,
  autoFit: false,
});

export const speedSlider: DubAction<[take: DubTakeView, value: number]> & {
  move(state: DubbingState, take: DubTakeView, value: number): void;
} = {
  enabled: (_s, take) => !take.autoFit,
  move: (s, take, value) => s.patchTakeTransient(take.takeId, speedPatch(value)),
  perform: (s, take, value) => s.patchTake(take.takeId, speedPatch(value)),
  undoable: true,
};
