import { always, type EditorPageAction } from "./action_context";
import { seekWithin } from "./seek";

export const gotoEnd: EditorPageAction = {
  name: "goto-end",
  label: "Go to timeline end",
  category: "navigation",
  perform: ({ core }) => seekWithin(core, core.timeline.getTotalDuration()),
  enabled: always,
  shortcuts: ["end"],
  undoable: false,
};
