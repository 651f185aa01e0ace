// What the timeline's hooks need of the open editor: the clock, seeking and
// the project's saved view. The editing and the dub mix timelines both pass one.
import type { EditorCore } from "../../editor_core/editor_core";
import type { TimelineViewState } from "../../editor_core/model";

export interface TimelineViewPort {
  currentTime(): number;
  seek(time: number): void;
  setScrubbing(isScrubbing: boolean): void;
  writeViewState(state: TimelineViewState): void;
}

export function editorViewPort(core: EditorCore): TimelineViewPort {
  return {
    currentTime: () => core.playback.currentTime,
    seek: (time) => core.playback.seek({ time }),
    setScrubbing: (isScrubbing) => core.playback.setScrubbing({ isScrubbing }),
    writeViewState: (state) => core.project.setTimelineViewState(state),
  };
}
