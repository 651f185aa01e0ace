import type { EditorCore } from "./editor_core";

/** The sections the shortcuts dialog groups actions into. */
export type ActionCategory = "playback" | "navigation" | "editing" | "selection" | "timeline" | "history";

/** What an action may be given: a button or a key press passes its own distance. */
export interface ActionArgs {
  seconds?: number;
}

/**
 * One user action: what it does, when it can, its default keys, the arguments
 * a key press passes, and whether it enters the undo history. `C` is what it
 * acts on: the core here, the editor page's context for the screens' actions.
 */
export interface EditorAction<C = EditorCore> {
  name: string;
  label: string;
  category: ActionCategory;
  perform(context: C, args?: ActionArgs): void;
  enabled(context: C): boolean;
  shortcuts: string[];
  /** Passed by a key press; a handler falls back to them when a caller passes none. */
  args?: ActionArgs;
  undoable: boolean;
}

const always = () => true;

/** The actions the core itself answers; screens add theirs beside them. */
export const CORE_ACTIONS: EditorAction[] = [
  {
    name: "toggle-play",
    label: "Play/Pause",
    category: "playback",
    perform: (core) => core.playback.toggle(),
    enabled: always,
    shortcuts: ["space", "k"],
    undoable: false,
  },
  {
    name: "toggle-bookmark",
    label: "Toggle bookmark at playhead",
    category: "timeline",
    perform: (core) => core.timeline.toggleBookmark({ time: core.playback.currentTime }),
    enabled: (core) => core.project.getActiveOrNull() !== null,
    shortcuts: [],
    undoable: false,
  },
  {
    name: "undo",
    label: "Undo",
    category: "history",
    perform: (core) => core.command.undo(),
    enabled: (core) => core.command.canUndo(),
    shortcuts: ["ctrl+z"],
    undoable: false,
  },
  {
    name: "redo",
    label: "Redo",
    category: "history",
    perform: (core) => core.command.redo(),
    enabled: (core) => core.command.canRedo(),
    shortcuts: ["ctrl+shift+z"],
    undoable: false,
  },
];

/** Runs an action by name when it is enabled; false when it is unknown or disabled. */
export function runAction<C = EditorCore>(
  context: C,
  name: string,
  actions: EditorAction<C>[] = CORE_ACTIONS as unknown as EditorAction<C>[],
  args?: ActionArgs,
): boolean {
  const action = actions.find((a) => a.name === name);
  if (!action || !action.enabled(context)) return false;
  action.perform(context, args ?? action.args);
  return true;
}
