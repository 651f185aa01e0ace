import type { EditorPageAction } from "./action_context";

export const selectAll: EditorPageAction = {
  name: "select-all",
  label: "Select all elements",
  category: "selection",
  perform: ({ core }) =>
    core.selection.setSelectedElements(
      core.timeline.getTracks().flatMap((track) => track.elements.map((e) => ({ trackId: track.id, elementId: e.id }))),
    ),
  enabled: ({ core }) => core.project.getActiveOrNull() !== null,
  shortcuts: [],
  undoable: false,
};
