// The page's audio engine hook-up: the collector, and a reload whenever the
// editor mode or the A/B choice changes what is audible.
import { useEffect } from "react";
import type { EditorCore } from "../../../editor_core/editor_core";
import { isDubAudible } from "../../../editor_core/stores/editor_view";
import { dubPreviewStore, editorModeStore } from "../../state";
import { editorClipCollector } from "./audio_collector";

export function useClipCollector(core: EditorCore): void {
  useEffect(() => {
    core.audio.setClipCollector(
      editorClipCollector(core, () => isDubAudible(editorModeStore.getState().mode, dubPreviewStore.getState().ab)),
    );
    const reload = () => core.audio.reload();
    const offMode = editorModeStore.subscribe(reload);
    const offAb = dubPreviewStore.subscribe(reload);
    return () => {
      offMode();
      offAb();
      core.audio.setClipCollector(null);
    };
  }, [core]);
}
