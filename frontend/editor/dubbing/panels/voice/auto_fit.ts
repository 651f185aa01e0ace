// The "Auto-fit" switch: on sets the speed that fits the slot, off sets 1.
import type { DubAction } from "../actions";
import type { DubTakeView } from "../../state";

export const autoFit: DubAction<[take: DubTakeView, on: boolean]> = {
  enabled: () => true,
  perform: (s, take, on) => s.patchTake(take.takeId, { autoFit: on, speed: on ? take.speedToFit : 1 }),
  undoable: true,
};
