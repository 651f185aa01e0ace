// "Speed to fit" on an overflowing take: auto-fit on at the speed that fits the slot.
import type { DubAction } from "../actions";
import type { DubTakeView } from "../../state";

export const speedToFit: DubAction<[take: DubTakeView]> = {
  enabled: (_s, take) => take.overflow,
  perform: (s, take) => s.patchTake(take.takeId, { autoFit: true, speed: take.speedToFit }),
  undoable: true,
};
