import { always, type EditorPageAction } from "./action_context";
import { seekBy } from "./seek";

export const seekForward: EditorPageAction = {
  name: "seek-forward",
  label: "Seek forward 1 second",
  category: "playback",
  perform: ({ core }, args) => seekBy(core, args?.seconds ?? 1),
  enabled: always,
  shortcuts: ["l"],
  args: { seconds: 1 },
  undoable: false,
};
