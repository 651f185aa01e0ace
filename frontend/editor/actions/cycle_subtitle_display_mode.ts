import { always, type EditorPageAction } from "./action_context";

export const cycleSubtitleDisplayMode: EditorPageAction = {
  name: "cycle-subtitle-display-mode",
  label: "Cycle subtitle display (Original / Translation / Both)",
  category: "playback",
  perform: (context) => context.cycleSubtitleDisplayMode(),
  enabled: always,
  shortcuts: ["c"],
  undoable: false,
};
