import { always, type EditorPageAction } from "./action_context";
import { frameDuration, seekBy } from "./seek";

export const frameStepForward: EditorPageAction = {
  name: "frame-step-forward",
  label: "Frame step forward",
  category: "navigation",
  perform: ({ core }) => seekBy(core, frameDuration(core)),
  enabled: always,
  shortcuts: ["right"],
  undoable: false,
};
