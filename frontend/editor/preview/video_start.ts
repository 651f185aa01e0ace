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
  /** Settles once the player has been asked to open the file, or the load has ended. */
  fileRequested: Promise<unknown>;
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
  let requested = () => {};
  const fileRequested = new Promise<void>((resolve) => (requested = resolve));
  const loaded = session.load({
    filePath: key.sourcePath,
    projectId: key.projectId,
    mediaId: key.mediaId,
    tracks: core.timeline.getTracks(),
    playback: core.playback,
    onFileRequested: requested,
  });
  return { adapter, controller, session, loaded, fileRequested: Promise.race([fileRequested, loaded]) };
}

/** Holds at most one early start until the preview takes it, or the page leaves. */
export class EarlyVideoStart {
  private started: (StartedVideo & Key) | null = null;

  /** Starts the player; settles once it has been asked to open the file (at once without a video). */
  start(core: EditorCore, primary: PrimaryVideoSource | null, projectId: string): Promise<unknown> {
    this.dispose();
    if (!primary) return Promise.resolve();
    const key = { sourcePath: primary.sourcePath, projectId, mediaId: primary.mediaAsset.id };
    this.started = { ...key, ...startVideo(core, key) };
    return this.started.fileRequested;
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
