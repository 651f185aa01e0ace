// The primary video's player, started while the project loads: the file
// opens in the player while the record is read and the page renders its
// panels, and the preview takes the started player, with its first still,
// over when it mounts.
import type { EditorCore } from "../../editor_core/editor_core";
import { browserFrameClock } from "../../editor_core/playback/frame_clock";
import type { PlaybackManager } from "../../editor_core/playback/playback_manager";
import { MpvCommandAdapter, type FrameTarget } from "../../editor_core/player/mpv_command_adapter";
import { MpvFramePainter } from "../../editor_core/player/mpv_frame_painter";
import { MpvPlaybackController } from "../../editor_core/player/mpv_playback_controller";
import { PrimaryVideoSession, type PrimaryVideoState } from "../../editor_core/player/primary_video_session";
import { stillSizeWithin, type PrimaryVideo, type Size } from "../../editor_core/player/render_sizes";
import { isDubAudible } from "../../editor_core/stores/editor_view";
import { dubPreviewStore, editorModeStore } from "../state";

/** The original sound is silenced while dubbing mode plays the dub. */
export const muteOriginalNow = () => isDubAudible(editorModeStore.getState().mode, dubPreviewStore.getState().ab);

export interface StartedVideo {
  adapter: MpvCommandAdapter;
  controller: MpvPlaybackController;
  session: PrimaryVideoSession;
  loaded: Promise<PrimaryVideoState>;
  /** Settles once the player has been asked to open the file, or the load has ended. */
  fileRequested: Promise<unknown>;
  /** The still the preview shows first, drawn off-screen before it mounts; null when none was drawn. */
  still?: Promise<FirstStill | null>;
}

/** A frame drawn before the preview mounted: the playhead time it shows, at the still's size. */
export interface FirstStill {
  time: number;
  frame: FrameTarget & CanvasImageSource;
}

/** A frame's off-screen target: a canvas of the still's size that is never attached. */
export type StillFrameFactory = (size: Size) => FrameTarget & CanvasImageSource;

const offscreenFrame: StillFrameFactory = ({ width, height }) => {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
};

interface Key {
  sourcePath: string;
  projectId: string;
  mediaId: string | undefined;
}

/** The file to open and the media item it plays. */
export interface VideoFile {
  sourcePath: string;
  mediaId: string | undefined;
}

/** What the preview's first still depends on: the clip's place on the timeline, the canvas and the rate. */
export interface StillInput {
  element: Omit<PrimaryVideo, "sourcePath">;
  sourcePath: string;
  canvasSize: Size;
  fps: number;
  /** At least the area the preview will show the canvas in (CSS px), when known: the still is drawn no larger than that needs. */
  area?: Size | null;
  devicePixelRatio?: number;
}

const sameKey = (a: Key, b: Key) =>
  a.sourcePath === b.sourcePath && a.projectId === b.projectId && a.mediaId === b.mediaId;

/**
 * Shows the first still on the canvas when it is the frame the paused preview
 * would paint now (drawn scaled, as a still is); false when it is not.
 */
export function showFirstStill(
  still: FirstStill | null | undefined,
  canvas: HTMLCanvasElement | null,
  playback: Pick<PlaybackManager, "currentTime" | "isPlaying">,
): boolean {
  if (!still || !canvas || playback.isPlaying() || playback.currentTime !== still.time) return false;
  const ctx = canvas.getContext("2d");
  if (!ctx) return false;
  ctx.drawImage(still.frame, 0, 0, canvas.width, canvas.height);
  return true;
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
  private started: (StartedVideo & Key & { kept: boolean }) | null = null;

  constructor(private readonly makeFrame: StillFrameFactory = offscreenFrame) {}

  /**
   * Starts the player on the file, or keeps the one already started on it
   * (begun before the project was read: its volume is then brought in line
   * with the project's tracks); settles once the player has been asked to
   * open the file (at once without a video).
   */
  start(core: EditorCore, video: VideoFile | null, projectId: string): Promise<unknown> {
    const key = video ? { sourcePath: video.sourcePath, projectId, mediaId: video.mediaId } : null;
    const kept = this.started;
    if (key && kept && sameKey(kept, key)) {
      kept.kept = true;
      void kept.loaded.then(() => kept.session.syncVolume(core.playback));
      return kept.fileRequested;
    }
    this.dispose();
    if (!key) return Promise.resolve();
    this.started = { ...key, ...startVideo(core, key), kept: false };
    return this.started.fileRequested;
  }

  /** Whether the player was started before the project's record was read and kept for it. */
  isKept(): boolean {
    return this.started?.kept === true;
  }

  /**
   * Once the file is open, draws the still the preview paints first (the
   * playhead's frame at the still's size) off-screen; settles when it is
   * drawn or cannot be. The preview shows it as it mounts.
   */
  prefetchStill(core: EditorCore, input: StillInput): Promise<unknown> {
    const s = this.started;
    if (!s || s.sourcePath !== input.sourcePath) return Promise.resolve();
    s.still = s.loaded.then(async (state) => {
      if (state.status !== "ready" || core.playback.isPlaying()) return null;
      const size = stillSizeWithin(input.canvasSize, input.area ?? null, input.devicePixelRatio ?? 1);
      const frame = this.makeFrame(size);
      const time = core.playback.currentTime;
      // The preview's painter, pointed at the off-screen frame: the same time, trim and size rules.
      const painter = new MpvFramePainter({
        controller: s.controller,
        playback: core.playback,
        clock: browserFrameClock,
        isPlayerReady: () => true,
        getCanvas: () => frame,
        getProjectCanvasSize: () => size,
        getDisplaySize: () => size,
        devicePixelRatio: () => 1,
        getFps: () => input.fps,
        getPrimaryVideo: () => ({ ...input.element, sourcePath: input.sourcePath }),
      });
      return (await painter.paintStillFrame()) ? { time, frame } : null;
    });
    return s.still;
  }

  /** The started player when it plays this video; the preview owns it from then on. */
  take(key: Key): StartedVideo | null {
    const s = this.started;
    this.started = null;
    if (!s) return null;
    if (sameKey(s, key)) return s;
    void s.session.dispose();
    return null;
  }

  dispose(): void {
    const s = this.started;
    this.started = null;
    if (s) void s.session.dispose();
  }
}
