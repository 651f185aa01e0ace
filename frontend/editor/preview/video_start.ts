// The primary video's player, started as soon as the project is loaded: the
// file opens in the player while the page renders its panels, and the preview
// takes the started player over when it mounts.
import type { EditorCore } from "../../editor_core/editor_core";
import { MpvCommandAdapter } from "../../editor_core/player/mpv_command_adapter";
import { MpvPlaybackController } from "../../editor_core/player/mpv_playback_controller";
import { PrimaryVideoSession, type PrimaryVideoState } from "../../editor_core/player/primary_video_session";
import { isDubAudible } from "../../editor_core/stores/editor_view";
import { dubPreviewStore, editorModeStore } from "../state";
import type { PrimaryVideoSource } from "./primary_video";

/** The original sound is silenced while dubbing mode plays the dub. */
export const muteOriginalNow = () => isDubAudible(editorModeStore.getState().mode, dubPreviewStore.getState().ab);

export interface StartedVideo {
  adapter: MpvCommandAdapter;
  controller: MpvPlaybackController;
  session: PrimaryVideoSession;
  loaded: Promise<PrimaryVideoState>;
}

interface Key {
  sourcePath: string;
  projectId: string;
  mediaId: string | undefined;
}

/** Makes the player objects for one primary video and starts loading it. */
export function startVideo(core: EditorCore, key: Key): StartedVideo {
  const port = core.deps.port;
  const adapter = new MpvCommandAdapter(port);
  const controller = new MpvPlaybackController(adapter, port);
  const session = new PrimaryVideoSession(controller, () => core.timeline.getTracks(), muteOriginalNow);
  const loaded = session.load({
    filePath: key.sourcePath,
    projectId: key.projectId,
    mediaId: key.mediaId,
    tracks: core.timeline.getTracks(),
    playback: core.playback,
  });
  return { adapter, controller, session, loaded };
}

/** Holds at most one early start until the preview takes it, or the page leaves. */
export class EarlyVideoStart {
  private started: (StartedVideo & Key) | null = null;

  start(core: EditorCore, primary: PrimaryVideoSource | null, projectId: string): void {
    this.dispose();
    if (!primary) return;
    const key = { sourcePath: primary.sourcePath, projectId, mediaId: primary.mediaAsset.id };
    this.started = { ...key, ...startVideo(core, key) };
  }

  /** The started player when it plays this video; the preview owns it from then on. */
  take(key: Key): StartedVideo | null {
    const s = this.started;
    this.started = null;
    if (!s) return null;
    if (s.sourcePath === key.sourcePath && s.projectId === key.projectId && s.mediaId === key.mediaId) return s;
    void s.session.dispose();
    return null;
  }

  dispose(): void {
    const s = this.started;
    this.started = null;
    if (s) void s.session.dispose();
  }
}
