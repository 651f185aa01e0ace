import { always, type EditorPageAction } from "./action_context";

export const stopPlayback: EditorPageAction = {
  name: "stop-playback",
  label: "Stop playback",
  category: "playback",
  perform: ({ core }) => {
    if (core.playback.isPlaying()) core.playback.pause();
    core.playback.seek({ time: 0 });
  },
  enabled: always,
  shortcuts: [],
  undoable: false,
};
