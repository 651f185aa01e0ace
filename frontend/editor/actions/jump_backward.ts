import { always, type EditorPageAction } from "./action_context";
import { seekBy } from "./seek";

export const jumpBackward: EditorPageAction = {
  name: "jump-backward",
  label: "Jump backward 5 seconds",
  category: "navigation",
  perform: ({ core }, args) => seekBy(core, -(args?.seconds ?? 5)),
  enabled: always,
  shortcuts: ["shift+left"],
  args: { seconds: 5 },
  undoable: false,
};
