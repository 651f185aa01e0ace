import { always, type EditorPageAction } from "./action_context";
import { seekBy } from "./seek";

export const jumpForward: EditorPageAction = {
  name: "jump-forward",
  label: "Jump forward 5 seconds",
  category: "navigation",
  perform: ({ core }, args) => seekBy(core, args?.seconds ?? 5),
  enabled: always,
  shortcuts: ["shift+right"],
  args: { seconds: 5 },
  undoable: false,
};
