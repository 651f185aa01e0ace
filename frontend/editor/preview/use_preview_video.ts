// The native player behind the preview canvas: loads the primary video, paints
// a still after each seek and pulls frames while playing.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import { browserFrameClock } from "../../editor_core/playback/frame_clock";
import { MpvFramePainter } from "../../editor_core/player/mpv_frame_painter";
import type { PrimaryVideoStatus } from "../../editor_core/player/primary_video_session";
import type { Size } from "../../editor_core/player/render_sizes";
import type { PrimaryVideoSource } from "./primary_video";
import { showFirstStill, startVideo, type EarlyVideoStart } from "./video_start";

export interface PreviewVideoInput {
  core: EditorCore;
  canvasRef: RefObject<HTMLCanvasElement | null>;
  primary: PrimaryVideoSource | null;
  projectId: string;
  canvasSize: Size;
  displaySize: Size;
  fps: number;
  /** The player the page started while it rendered, taken over when it plays this video. */
  early?: EarlyVideoStart;
  /** Called once the first frame is on the canvas, or at once without a video to show. */
  onFirstPaint(): void;
  /** Calls back when what `muteOriginal` answers may have changed; returns the removal. */
  onMuteChange(callback: () => void): () => void;
}

/**
 * Reloads the player when the primary video's file changes; the rest is read
 * when needed. Answers a repaint of the still frame (after the canvas was resized).
 */
export function usePreviewVideo(input: PreviewVideoInput): { repaint(): void; status: PrimaryVideoStatus } {
  const [status, setStatus] = useState<PrimaryVideoStatus>("idle");
  const latest = useRef(input);
  const repaint = useRef<() => void>(() => {});
  useEffect(() => {
    latest.current = input;
  });
  const { core, primary, projectId } = input;
  const sourcePath = primary?.sourcePath ?? null;
  const mediaId = primary?.mediaAsset.id;

  useEffect(() => {
    if (!sourcePath) {
      latest.current.early?.dispose();
      core.playback.setPrimaryPlaybackBlockReason(null);
      setStatus("idle");
      latest.current.onFirstPaint();
      return;
    }
    setStatus("loading");
    const key = { sourcePath, projectId, mediaId };
    const started = latest.current.early?.take(key) ?? startVideo(core, key);
    const { adapter, controller, session, loaded } = started;
    // Dropped once shown: its frame is a full-size canvas.
    let still = started.still;
    let ready = false;
    let disposed = false;
    const painter = new MpvFramePainter({
      controller,
      playback: core.playback,
      clock: browserFrameClock,
      isPlayerReady: () => ready,
      getCanvas: () => latest.current.canvasRef.current,
      getProjectCanvasSize: () => latest.current.canvasSize,
      getDisplaySize: () => latest.current.displaySize,
      devicePixelRatio: () => window.devicePixelRatio || 1,
      getFps: () => latest.current.fps,
      getPrimaryVideo: () => {
        const p = latest.current.primary;
        return p ? { ...p.element, sourcePath: p.sourcePath } : null;
      },
    });
    const renderUpdates = (callback: () => void) => {
      let stop: (() => void) | null = null;
      let cancelled = false;
      void adapter.onRenderUpdate(callback).then((unlisten) => {
        if (cancelled) unlisten();
        else stop = unlisten;
      });
      return () => {
        cancelled = true;
        stop?.();
      };
    };
    let stopPump: (() => void) | null = null;
    const offMute = latest.current.onMuteChange(() => void session.syncVolume(core.playback));
    repaint.current = () => {
      if (ready && !core.playback.isPlaying()) void painter.paintStillFrame();
    };
    const stopStills = painter.startEventDrivenStillPainting();
    const offMode = core.playback.onModeChange(({ current }) => {
      if (current === "playing" && ready && !stopPump) stopPump = painter.startPrimaryMpvFramePump(renderUpdates);
      if (current !== "playing" && stopPump) {
        stopPump();
        stopPump = null;
      }
    });
    void loaded.then((state) => {
      if (disposed) return;
      setStatus(state.status);
      if (state.status !== "ready") return latest.current.onFirstPaint();
      ready = true;
      // The still drawn while the page rendered, when it is still the frame to show.
      const first = still ?? Promise.resolve(null);
      still = undefined;
      void first
        .then((s) => showFirstStill(s, latest.current.canvasRef.current, core.playback) || painter.paintStillFrame())
        .finally(() => latest.current.onFirstPaint());
      if (core.playback.isPlaying()) stopPump = painter.startPrimaryMpvFramePump(renderUpdates);
    });
    return () => {
      disposed = true;
      ready = false;
      repaint.current = () => {};
      offMode();
      offMute();
      stopPump?.();
      stopStills();
      painter.dispose();
      void session.dispose();
      core.playback.setPrimaryPlaybackBlockReason(null);
    };
  }, [core, sourcePath, mediaId, projectId]);
  const repaintNow = useCallback(() => repaint.current(), []);
  return { repaint: repaintNow, status };
}
