// Editing a take's voiced (translation) or original (source) text inline.
import type { DubAction } from "../actions";
import type { TakeTextKind } from "../../state";

export const editTakeText: DubAction<[takeId: string, kind: TakeTextKind, initial: string, draft: string]> = {
  enabled: (s, _takeId, kind) => s.canEditText(kind),
  perform: (s, takeId, kind, initial, draft) => s.commitTakeText(takeId, kind, initial, draft),
  undoable: true,
};
