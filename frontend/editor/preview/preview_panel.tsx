// The preview: the main video on a canvas with the subtitles over it, and the
// transport controls below.
import { Maximize, Minimize, Pause, Play, Redo2, Subtitles, Undo2, Volume2, VolumeX } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useSyncExternalStore, type PointerEvent } from "react";
import { useStore } from "zustand";
import type { EditorCore } from "../../editor_core/editor_core";
import { canvasBitmapSize, PLAYBACK_CAP, STILL_CAP } from "../../editor_core/player/render_sizes";
import { blockReasonFor } from "../../editor_core/player/primary_video_session";
import { formatTime } from "../../editor_core/time/time_format";
import { timelineEnd } from "../../editor_core/timeline/track_rules";
import { dubPreviewStore, editorModeStore, usePlaybackMode } from "../state";
import { useActiveProject, useEditorPage, useTracks } from "../page/editor_context";
import { usePanelReady } from "../page/panel_readiness";
import { CanvasDrag, screenToCanvas } from "./canvas_drag";
import { displayModeStore, displayModeTitle } from "./display_mode";
import { useInAppFullscreen } from "./fullscreen";
import { displayedCanvasSize, videoAreaSize } from "./fit_sizes";
import { useContainerSize, usePlaybackSnapshot } from "./playback_hooks";
import { primaryVideoOf } from "./primary_video";
import { ScrubBar } from "./scrub_bar";
import { subscribeShownCues } from "./shown_cue_signals";
import { SubtitleOverlay } from "./subtitle_overlay";
import { TimeField } from "./time_field";
import { usePresentation } from "./use_presentation";
import { usePreviewVideo } from "./use_preview_video";

/** The editor mode and the A/B choice decide whether the original sound plays. */
function subscribeDubAudible(callback: () => void): () => void {
  const offMode = editorModeStore.subscribe(callback);
  const offAb = dubPreviewStore.subscribe(callback);
  return () => {
    offMode();
    offAb();
  };
}

const LOADING_REASON = blockReasonFor({ status: "loading", requiresMpv: true, errorMessage: null });

function useMediaAssets(core: EditorCore) {
  const { app } = useEditorPage();
  return useSyncExternalStore(
    (l) => app.media.subscribe(l),
    () => core.media.getAssets(),
  );
}

function useFullscreenOn() {
  const { fullscreen } = useEditorPage();
  return useSyncExternalStore(
    (l) => fullscreen.subscribe(l),
    () => fullscreen.isOn(),
  );
}

function IconButton(props: {
  label: string;
  pressed?: boolean;
  className?: string;
  onClick(): void;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      title={props.label}
      aria-label={props.label}
      aria-pressed={props.pressed}
      onClick={props.onClick}
      className={`inline-flex size-8 items-center justify-center rounded-md hover:bg-black/10 ${props.className ?? ""}`}
    >
      {props.children}
    </button>
  );
}

/** The playhead's time: the one part of the controls that follows every clock tick. */
function CurrentTime({ duration, fps }: { duration: number; fps: number }) {
  const { core } = useEditorPage();
  const { currentTime, isPlaying } = usePlaybackSnapshot(core.playback);
  const seek = useCallback(({ time }: { time: number }) => core.playback.seek({ time }), [core]);
  return isPlaying ? (
    <span className="px-1">{formatTime(currentTime, "HH:MM:SS:FF", fps)}</span>
  ) : (
    <TimeField time={currentTime} duration={duration} fps={fps} onTimeChange={seek} />
  );
}

function TransportControls({
  duration,
  fps,
  hasTranslation,
}: {
  duration: number;
  fps: number;
  hasTranslation: boolean;
}) {
  const { core, emit } = useEditorPage();
  const { isPlaying } = usePlaybackMode(core.playback);
  const muted = useSyncExternalStore(
    (l) => core.playback.subscribe(l),
    () => core.playback.muted,
  );
  const mode = useStore(editorModeStore, (s) => s.mode);
  const ab = useStore(dubPreviewStore, (s) => s.ab);
  const display = useStore(displayModeStore, (s) => s.mode);
  const fullscreenOn = useFullscreenOn();
  const { fullscreen } = useEditorPage();
  const rate = fps > 0 ? fps : 30;

  return (
    <div className="flex flex-col gap-1 px-3 pb-2" data-preview-controls="">
      <ScrubBar core={core} duration={duration} fps={fps} />
      <div className="grid grid-cols-3 items-center text-sm">
        <div className="flex items-center gap-1 font-mono tabular-nums" data-time-display="">
          <CurrentTime duration={duration} fps={rate} />
          <span>/</span>
          <span>{formatTime(duration, "HH:MM:SS:FF", rate)}</span>
        </div>
        <div className="flex items-center justify-center gap-1">
          <IconButton label="Jump backward 5 seconds (Shift+←)" onClick={() => emit("jump-backward", { seconds: 5 })}>
            <Undo2 className="size-4" />
          </IconButton>
          <IconButton label={isPlaying ? "Pause" : "Play"} onClick={() => emit("toggle-play")}>
            {isPlaying ? <Pause className="size-5" /> : <Play className="size-5" />}
          </IconButton>
          <IconButton label="Jump forward 5 seconds (Shift+→)" onClick={() => emit("jump-forward", { seconds: 5 })}>
            <Redo2 className="size-4" />
          </IconButton>
        </div>
        <div className="flex items-center justify-end gap-1">
          {mode === "dubbing" && (
            <div className="flex overflow-hidden rounded-md border text-xs" role="group">
              {(["dub", "original"] as const).map((choice) => (
                <button
                  key={choice}
                  type="button"
                  title={choice === "dub" ? "Preview dubbed audio" : "Preview original audio"}
                  aria-pressed={ab === choice}
                  onClick={() => dubPreviewStore.getState().setAb(choice)}
                  className={`px-2 py-1 ${ab === choice ? "bg-primary text-primary-foreground" : ""}`}
                >
                  {choice === "dub" ? "Dub" : "Original"}
                </button>
              ))}
            </div>
          )}
          <IconButton
            label={displayModeTitle(display, hasTranslation)}
            pressed={display !== "both"}
            className={`${display === "hidden" ? "opacity-50" : ""} ${
              display === "original" || display === "translation" ? "text-primary" : ""
            }`}
            onClick={() => emit("cycle-subtitle-display-mode")}
          >
            <Subtitles className="size-4" />
          </IconButton>
          <IconButton label={muted ? "Unmute (M)" : "Mute (M)"} pressed={muted} onClick={() => emit("toggle-mute")}>
            {muted ? <VolumeX className="size-4" /> : <Volume2 className="size-4" />}
          </IconButton>
          <IconButton
            label={fullscreenOn ? "Exit fullscreen" : "Enter fullscreen"}
            onClick={() => void fullscreen.toggle()}
          >
            {fullscreenOn ? <Minimize className="size-4" /> : <Maximize className="size-4" />}
          </IconButton>
        </div>
      </div>
    </div>
  );
}

export function PreviewPanel() {
  const { core, services, projectId, fullscreen, readiness, videoStart } = useEditorPage();
  const firstPaint = usePanelReady(readiness, "preview");
  const project = useActiveProject(core);
  const tracks = useTracks(core);
  const assets = useMediaAssets(core);
  // The mode only: the panel must not re-render on every clock tick.
  const playing = usePlaybackMode(core.playback).isPlaying;
  const blockReason = useSyncExternalStore(
    (l) => core.playback.subscribe(l),
    () => core.playback.primaryPlaybackBlockReason,
  );
  const inApp = useInAppFullscreen(fullscreen);
  const areaRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const area = useContainerSize(areaRef);

  const settings = project?.settings;
  const canvasSize = settings?.canvasSize ?? { width: 1920, height: 1080 };
  const fps = Math.min(60, Math.max(1, settings?.fps || 30));
  const duration = useMemo(() => timelineEnd(tracks), [tracks]);
  const primary = useMemo(() => primaryVideoOf(tracks, assets), [tracks, assets]);
  const displayed = displayedCanvasSize(canvasSize, area.width > 0 ? area : null);
  const video =
    primary?.mediaAsset.width && primary.mediaAsset.height
      ? { width: primary.mediaAsset.width, height: primary.mediaAsset.height }
      : null;
  const videoArea = videoAreaSize(displayed, video);
  const bitmap = canvasBitmapSize(displayed, window.devicePixelRatio || 1, playing ? PLAYBACK_CAP : STILL_CAP);

  const { repaint, status: videoStatus } = usePreviewVideo({
    core,
    canvasRef,
    primary,
    projectId,
    canvasSize,
    displaySize: displayed,
    fps,
    early: videoStart,
    onFirstPaint: firstPaint,
    onMuteChange: subscribeDubAudible,
  });

  // Sized once its area is measured (before the first paint): the project's own size first would
  // allocate a full-size bitmap only to replace it.
  const measured = area.width > 0 && area.height > 0;
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || !measured || (canvas.width === bitmap.width && canvas.height === bitmap.height)) return;
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    repaint();
  }, [measured, bitmap.width, bitmap.height, repaint]);

  // Escape leaves the in-app fullscreen, and the page stops scrolling under it.
  useEffect(() => {
    if (!inApp) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") void fullscreen.leave();
    };
    document.addEventListener("keydown", onKey);
    const overflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.removeEventListener("keydown", onKey);
      document.body.style.overflow = overflow;
    };
  }, [inApp, fullscreen]);

  const presentation = usePresentation(core, services, projectId);
  const displayMode = useStore(displayModeStore, (s) => s.mode);
  const onTimeUpdate = useCallback((cb: () => void) => core.playback.subscribeBesideVideo(cb), [core]);
  const onSubtitleChange = useCallback((cb: () => void) => subscribeShownCues(core.subtitle, cb), [core]);
  const getCurrentTime = useCallback(() => core.playback.getSubtitleTime(), [core]);

  const drag = useMemo(() => new CanvasDrag(core.timeline, () => core.selection.selectedElements), [core]);
  const toCanvas = (e: PointerEvent) => {
    const rect = canvasRef.current?.getBoundingClientRect() ?? { left: 0, top: 0, width: 0, height: 0 };
    return screenToCanvas(e.clientX, e.clientY, rect, canvasSize);
  };

  const background =
    settings?.background.type === "blur"
      ? "transparent"
      : ((settings?.background as { color?: string })?.color ?? "#000000");
  const hasTranslation = presentation.translationTrackIds.size > 0;

  return (
    <section
      aria-label="Preview"
      data-preview-panel=""
      data-fullscreen={inApp ? "in-app" : undefined}
      data-video-status={videoStatus}
      className={
        inApp
          ? "fixed inset-0 z-[2000] flex flex-col bg-black text-white"
          : "bg-card flex h-full min-h-0 flex-col rounded-lg border"
      }
    >
      <div ref={areaRef} className="relative flex min-h-0 flex-1 items-center justify-center overflow-hidden">
        <div className="relative" style={{ width: displayed.width, height: displayed.height }}>
          <canvas
            ref={canvasRef}
            data-preview-canvas=""
            className={inApp ? "block" : "block border"}
            style={{ width: displayed.width, height: displayed.height, background }}
          />
          <SubtitleOverlay
            tracks={tracks}
            getCurrentTime={getCurrentTime}
            getVisibleSubtitles={presentation.getVisibleSubtitles}
            canvasWidth={canvasSize.width}
            canvasHeight={canvasSize.height}
            videoAreaWidth={videoArea.width}
            videoAreaHeight={videoArea.height}
            active
            onTimeUpdate={onTimeUpdate}
            onSubtitleChange={onSubtitleChange}
            cueTextOptions={presentation.cueTextOptions}
            translationTrackIds={presentation.translationTrackIds}
            displayMode={displayMode}
          />
          <div
            className="absolute inset-0"
            data-canvas-pointer-layer=""
            onPointerDown={(e) => {
              if (drag.down(toCanvas(e))) e.currentTarget.setPointerCapture?.(e.pointerId);
            }}
            onPointerMove={(e) => drag.isDragging() && drag.move(toCanvas(e))}
            onPointerUp={(e) => drag.up(toCanvas(e))}
            onLostPointerCapture={() => drag.isDragging() && drag.cancel()}
          />
        </div>
        {blockReason && blockReason !== LOADING_REASON && (
          <div
            role="status"
            className="absolute top-3 left-1/2 -translate-x-1/2 rounded bg-black/80 px-3 py-2 text-sm text-white"
          >
            {blockReason}
          </div>
        )}
      </div>
      <TransportControls duration={duration} fps={fps} hasTranslation={hasTranslation} />
    </section>
  );
}
