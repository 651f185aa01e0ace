// "Regenerate take" on a row: one take, even while another run is out.
import type { DubAction } from "../actions";

export const regenerateTake: DubAction<[takeId: string]> = {
  enabled: (s, takeId) => s.takes.some((t) => t.takeId === takeId),
  perform: (s, takeId) => s.regenerate(takeId),
  undoable: false,
};
