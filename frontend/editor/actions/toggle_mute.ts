import { always, type EditorPageAction } from "./action_context";

export const toggleMute: EditorPageAction = {
  name: "toggle-mute",
  label: "Mute/unmute audio",
  category: "playback",
  perform: ({ core }) => core.playback.toggleMute(),
  enabled: always,
  shortcuts: ["m"],
  undoable: false,
};
