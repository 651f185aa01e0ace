import { hasSound, isResolved, type MediaAsset } from "../editor_core/model";
import type { WaveformManager, WaveformRequest } from "./waveform_manager";

interface EditorMedia {
  media: { updateAsset(id: string, patch: Partial<MediaAsset>): void };
}

/** Decides whether a media item gets a waveform. */
export class MediaArtifactService {
  private waveforms: WaveformManager | null = null;
  private editor: () => EditorMedia | null = () => null;

  setWaveformGateway(manager: WaveformManager): void {
    this.waveforms = manager;
  }

  setEditorGateway(getEditor: () => EditorMedia | null): void {
    this.editor = getEditor;
  }

  ensureSubtitleMediaArtifacts({ projectId, mediaAsset, bucketMs }: WaveformRequest): void {
    if (!isResolved(mediaAsset)) return;
    if (!hasSound(mediaAsset)) {
      this.editor()?.media.updateAsset(mediaAsset.id, { waveformStatus: "not_available" });
      return;
    }
    this.waveforms?.ensureWaveform({ projectId, mediaAsset, bucketMs });
  }

  invalidateSubtitleMediaArtifacts({ mediaId }: { projectId: string; mediaId: string }): void {
    this.waveforms?.invalidateWaveform({ mediaId });
  }
}
