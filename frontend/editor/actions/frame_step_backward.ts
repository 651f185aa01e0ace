import { always, type EditorPageAction } from "./action_context";
import { frameDuration, seekBy } from "./seek";

export const frameStepBackward: EditorPageAction = {
  name: "frame-step-backward",
  label: "Frame step backward",
  category: "navigation",
  perform: ({ core }) => seekBy(core, -frameDuration(core)),
  enabled: always,
  shortcuts: ["left"],
  undoable: false,
};
