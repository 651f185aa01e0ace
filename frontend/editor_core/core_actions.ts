import type { EditorCore } from "./editor_core";

/** One user action: what it does, when it can, its default keys, and whether it enters the undo history. */
export interface EditorAction {
  name: string;
  label: string;
  perform(core: EditorCore): void;
  enabled(core: EditorCore): boolean;
  shortcuts: string[];
  undoable: boolean;
}

const always = () => true;

/** The actions the core itself answers; screens add theirs beside them. */
export const CORE_ACTIONS: EditorAction[] = [
  {
    name: "undo",
    label: "Undo",
    perform: (core) => core.command.undo(),
    enabled: (core) => core.command.canUndo(),
    shortcuts: ["ctrl+z"],
    undoable: false,
  },
  {
    name: "redo",
    label: "Redo",
    perform: (core) => core.command.redo(),
    enabled: (core) => core.command.canRedo(),
    shortcuts: ["ctrl+shift+z"],
    undoable: false,
  },
  {
    name: "toggle-play",
    label: "Play/Pause",
    perform: (core) => core.playback.toggle(),
    enabled: always,
    shortcuts: ["space", "k"],
    undoable: false,
  },
  {
    name: "toggle-bookmark",
    label: "Toggle bookmark at playhead",
    perform: (core) => core.timeline.toggleBookmark({ time: core.playback.currentTime }),
    enabled: (core) => core.project.getActiveOrNull() !== null,
    shortcuts: [],
    undoable: false,
  },
];

/** Runs an action by name when it is enabled; false when it is unknown or disabled. */
export function runAction(core: EditorCore, name: string, actions: EditorAction[] = CORE_ACTIONS): boolean {
  const action = actions.find((a) => a.name === name);
  if (!action || !action.enabled(core)) return false;
  action.perform(core);
  return true;
}
