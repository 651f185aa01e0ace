// The editor's one action table: the core's actions beside the screens'.
// Default keys, dialog rows, key-press arguments and handlers derive from it.
import { CORE_ACTIONS, type ActionArgs } from "../../editor_core/core_actions";
import { fromCore, type EditorPageAction } from "./action_context";
import { cycleSubtitleDisplayMode } from "./cycle_subtitle_display_mode";
import { frameStepBackward } from "./frame_step_backward";
import { frameStepForward } from "./frame_step_forward";
import { gotoEnd } from "./goto_end";
import { gotoStart } from "./goto_start";
import { jumpBackward } from "./jump_backward";
import { jumpForward } from "./jump_forward";
import { seekBackward } from "./seek_backward";
import { seekForward } from "./seek_forward";
import { selectAll } from "./select_all";
import { stopPlayback } from "./stop_playback";
import { toggleElementsMutedSelected } from "./toggle_elements_muted_selected";
import { toggleMute } from "./toggle_mute";
import { toggleSnapping } from "./toggle_snapping";

const core = (name: string): EditorPageAction => {
  const action = CORE_ACTIONS.find((a) => a.name === name);
  if (!action) throw new Error(`No core action ${name}`);
  return fromCore(action);
};

export const EDITOR_ACTIONS: readonly EditorPageAction[] = [
  core("toggle-play"),
  stopPlayback,
  toggleMute,
  cycleSubtitleDisplayMode,
  seekForward,
  seekBackward,
  frameStepForward,
  frameStepBackward,
  jumpForward,
  jumpBackward,
  gotoStart,
  gotoEnd,
  toggleSnapping,
  selectAll,
  toggleElementsMutedSelected,
  core("toggle-bookmark"),
  core("undo"),
  core("redo"),
];

const BY_NAME = new Map(EDITOR_ACTIONS.map((a) => [a.name, a]));

export const actionByName = (name: string): EditorPageAction | undefined => BY_NAME.get(name);

export const isEditorAction = (name: unknown): name is string => typeof name === "string" && BY_NAME.has(name);

/** Every default key of the table, mapped to its action. */
export function defaultKeyMap(): Record<string, string> {
  const map: Record<string, string> = {};
  for (const action of EDITOR_ACTIONS) for (const key of action.shortcuts) map[key] = action.name;
  return map;
}

/** What a key press passes to an action. */
export const keypressArgs = (name: string): ActionArgs | undefined => BY_NAME.get(name)?.args;
