// "Regenerate N stale": only the stale takes; not while a run is out.
import type { DubAction } from "../actions";

export const regenerateStale: DubAction = {
  enabled: (s) => s.readiness.stale > 0 && !s.isGenerating,
  perform: (s) => s.regenerateStale(),
  undoable: false,
};
