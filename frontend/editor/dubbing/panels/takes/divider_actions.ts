// The divider between two takes: merge the pair, or add a take in the gap.
import type { DubAction } from "../actions";

type Pair = [prevTakeId: string | null, nextTakeId: string | null];

export const mergeTakes: DubAction<Pair> = {
  enabled: (_s, prev, next) => !!prev && !!next,
  perform: (s, prev, next) => {
    if (prev && next) s.mergeTakes([prev, next]);
  },
  undoable: true,
};

export const insertTake: DubAction<Pair> = {
  enabled: (s, prev, next) => s.canInsertTakeBetween(prev, next),
  perform: (s, prev, next) => s.insertTakeBetween(prev, next),
  undoable: true,
};
