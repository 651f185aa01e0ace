// Clicking a row or a mix block: the take becomes the active one and the playhead goes to its start.
import type { EditorCore } from "../../../../editor_core/editor_core";
import type { DubbingState } from "../../state";

export function selectAndSeek(state: DubbingState, core: Pick<EditorCore, "playback">, takeId: string): void {
  const take = state.takes.find((t) => t.takeId === takeId);
  if (!take) return;
  state.selectTake(takeId);
  core.playback.seek({ time: take.start });
}
