// What the audio engine plays: the dub takes while dub audio is audible
// (dubbing mode, A/B on "dub"), else the timeline's own clips.
import type { EditorCore } from "../../../editor_core/editor_core";
import type { ClipCollector } from "../../../editor_core/playback/audio_manager";
import { collectDubClips } from "../../../editor_core/dubbing/dub_clips";

type CollectorCore = Pick<EditorCore, "project" | "subtitle" | "clipSources">;

export function editorClipCollector(core: CollectorCore, isDubAudible: () => boolean): ClipCollector {
  return (args) =>
    isDubAudible()
      ? collectDubClips({
          dubbingData: core.project.getActiveOrNull()?.dubbingData,
          clauseGroups: core.subtitle.getAllClauseGroups(),
          localAudio: (path) => core.clipSources.localAudio({ path }),
        })
      : core.clipSources.collectAudioClips(args);
}
