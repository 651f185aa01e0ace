// "Generate all": every take that is neither ready nor generating; not while a run is out.
import type { DubAction } from "../actions";

export const generateAll: DubAction = {
  enabled: (s) => !s.isGenerating,
  perform: (s) => s.generateAll(),
  undoable: false,
};

export const generateAllLabel = (isGenerating: boolean) => (isGenerating ? "Generating…" : "Generate all");
