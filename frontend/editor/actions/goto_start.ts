import { always, type EditorPageAction } from "./action_context";
import { seekWithin } from "./seek";

export const gotoStart: EditorPageAction = {
  name: "goto-start",
  label: "Go to timeline start",
  category: "navigation",
  perform: ({ core }) => seekWithin(core, 0),
  enabled: always,
  shortcuts: ["home", "enter"],
  undoable: false,
};
