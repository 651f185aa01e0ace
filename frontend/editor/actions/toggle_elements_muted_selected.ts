import type { EditorPageAction } from "./action_context";

export const toggleElementsMutedSelected: EditorPageAction = {
  name: "toggle-elements-muted-selected",
  label: "Mute/unmute selected elements",
  category: "selection",
  perform: ({ core }) => core.timeline.toggleElementsMuted({ elements: core.selection.selectedElements }),
  enabled: ({ core }) => core.selection.selectedElements.length > 0,
  shortcuts: [],
  undoable: true,
};
