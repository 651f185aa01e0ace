import { always, type EditorPageAction } from "./action_context";
import { seekBy } from "./seek";

export const seekBackward: EditorPageAction = {
  name: "seek-backward",
  label: "Seek backward 1 second",
  category: "playback",
  perform: ({ core }, args) => seekBy(core, -(args?.seconds ?? 1)),
  enabled: always,
  shortcuts: ["j"],
  args: { seconds: 1 },
  undoable: false,
};
