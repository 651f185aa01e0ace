import { isResolved, type MediaAsset } from "../editor_core/model";
import type { WaveformManager } from "./waveform_manager";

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

  ensureSubtitleMediaArtifacts({
    projectId,
    mediaAsset,
    bucketMs,
  }: {
    projectId: string;
    mediaAsset: MediaAsset;
    bucketMs?: number;
  }): void {
    if (!isResolved(mediaAsset)) return;
    const hasSound =
      mediaAsset.type === "audio" ||
      (mediaAsset.type === "video" && (mediaAsset.audioStreamCount == null || mediaAsset.audioStreamCount > 0));
    if (!hasSound) {
      this.editor()?.media.updateAsset(mediaAsset.id, { waveformStatus: "not_available" });
      return;
    }
    this.waveforms?.ensureWaveform({ projectId, mediaAsset, bucketMs });
  }

  invalidateSubtitleMediaArtifacts({ mediaId }: { projectId: string; mediaId: string }): void {
    this.waveforms?.invalidateWaveform({ mediaId });
  }
}
