import { always, type EditorPageAction } from "./action_context";

export const toggleSnapping: EditorPageAction = {
  name: "toggle-snapping",
  label: "Toggle snapping",
  category: "editing",
  perform: ({ snapping }) => snapping.getState().toggleSnapping(),
  enabled: always,
  shortcuts: ["n"],
  undoable: false,
};
