// Opening the route's project: the services connected to the editor, the
// project loaded, its waveforms and jobs resumed; and the teardown on leaving.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import type { EditorCore } from "../../editor_core/editor_core";
import { forgetCanonicalAudioMeta } from "../../editor_core/player/mpv_playback_controller";
import type { AppServices } from "../../services/app_services";
import { MediaArtifactService } from "../../services/media_artifact_service";
import type { Services } from "../../services/services";
import { primaryVideoOf, soleVideoFile, videoFileOf } from "../preview/primary_video";
import { EarlyVideoStart } from "../preview/video_start";
import { finishSound } from "./finish_sound";
import { LOADED_MARK, OPEN_MARK, PAINT_WAIT_MS, RENDER_MARK } from "./panel_readiness";
import { panelSizesStore, previewAreaBound } from "./panel_sizes";

export type SessionState =
  { status: "loading" } | { status: "error"; message: string } | { status: "loaded"; core: EditorCore };

export interface ShortcutSwitch {
  enableKeybindings(): void;
  disableKeybindings(): void;
}

/**
 * The longest the page's first render waits for the player to be asked for the
 * file: sent before that render, the file opens while the panels are built.
 */
const FILE_REQUEST_WAIT_MS = 250;

/**
 * The longest the first render waits for the first still when the file was
 * asked for before the record was read (by then mostly open: a few round
 * trips are left). Fetched before that render, the preview shows it as it
 * mounts; asked for after, its round trips wait for the render's long tasks.
 */
const STILL_WAIT_MS = 150;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error ?? ""));

/** Waveforms of the project's readable media that are neither built nor impossible. */
function ensureArtifacts(app: AppServices, artifacts: MediaArtifactService, core: EditorCore, projectId: string) {
  const bucketMs = core.project.getActiveOrNull()?.settings.waveformBucketMs;
  for (const asset of app.media.getAssets()) {
    if (asset.sourceStatus === "unresolved") continue;
    if (asset.waveformStatus === "ready" || asset.waveformStatus === "not_available") continue;
    artifacts.ensureSubtitleMediaArtifacts({ projectId, mediaAsset: asset, bucketMs });
  }
}

export function useEditorSession(
  projectId: string | undefined,
  app: AppServices,
  services: Services,
  shortcuts: ShortcutSwitch,
): { state: SessionState; artifacts: MediaArtifactService; videoStart: EarlyVideoStart; onPainted(): void } {
  const navigate = useNavigate();
  const [state, setState] = useState<SessionState>({ status: "loading" });
  const artifacts = useMemo(() => new MediaArtifactService(), []);
  const videoStart = useMemo(() => new EarlyVideoStart(), []);
  const painted = useRef<() => void>(() => {});
  const onPainted = useCallback(() => painted.current(), []);

  useEffect(() => {
    if (!projectId) return;
    let left = false;
    // Waveforms and job upkeep start once the panels have painted, not before:
    // the first frame is what the user waits for.
    const firstPaint = new Promise<void>((resolve) => {
      painted.current = resolve;
      void delay(PAINT_WAIT_MS).then(resolve);
    });
    setState({ status: "loading" });
    performance.mark?.(OPEN_MARK);
    shortcuts.disableKeybindings();
    void (async () => {
      const core = await app.core();
      if (left) return;
      artifacts.setEditorGateway(() => core);
      services.subtitles.setOnJobApplied(finishSound((address) => app.playSound(address)));
      try {
        await app.library.loadProject(projectId, {
          thumbnailAfter: firstPaint,
          // The project's one video is very likely the one the preview plays: its file opens while the
          // record is read, and is kept if the record agrees.
          onMedia: (assets) => {
            if (!left) void videoStart.start(core, soleVideoFile(assets), projectId);
          },
        });
      } catch (error) {
        videoStart.dispose();
        if (left) return;
        const message = messageOf(error);
        if (!/not found|does not exist/i.test(message)) {
          setState({ status: "error", message: message || "Failed to load project" });
          return;
        }
        try {
          const id = await app.library.createNewProject("Untitled Project");
          if (!left) navigate(`/editor/${id}`, { replace: true });
        } catch {
          if (!left) setState({ status: "error", message: "Failed to create project" });
        }
        return;
      }
      if (left) return;
      performance.mark?.(LOADED_MARK);
      const primary = primaryVideoOf(core.timeline.getTracks(), app.media.getAssets());
      const fileRequested = videoStart.start(core, primary && videoFileOf(primary), projectId);
      await Promise.race([fileRequested, delay(FILE_REQUEST_WAIT_MS)]);
      if (left) return;
      const settings = core.project.getActiveOrNull()?.settings;
      if (primary && settings) {
        const still = videoStart.prefetchStill(core, {
          element: primary.element,
          sourcePath: primary.sourcePath,
          canvasSize: settings.canvasSize,
          fps: settings.fps,
          area: previewAreaBound(panelSizesStore(services.preferences), {
            width: window.innerWidth,
            height: window.innerHeight,
          }),
          devicePixelRatio: window.devicePixelRatio || 1,
        });
        if (videoStart.isKept()) await Promise.race([still, delay(STILL_WAIT_MS)]);
        if (left) return;
      }
      performance.mark?.(RENDER_MARK);
      setState({ status: "loaded", core });
      shortcuts.enableKeybindings();
      await firstPaint;
      if (left) return;
      await app.waveforms.init().catch(() => undefined);
      if (left) return;
      // Waveforms are made from here on: a block's request before the first paint is dropped,
      // and every missing waveform is asked for here.
      artifacts.setWaveformGateway(app.waveforms);
      ensureArtifacts(app, artifacts, core, projectId);
      services.subtitles.resumeActiveJobs().catch(() => undefined);
    })();
    return () => {
      left = true;
      videoStart.dispose();
      artifacts.setEditorGateway(() => null);
      services.subtitles.setOnJobApplied(() => {});
    };
  }, [projectId, app, services, artifacts, videoStart, navigate, shortcuts]);

  // While the page lives: a removed asset drops its audio timing and its waveform.
  useEffect(
    () =>
      app.media.onAssetRemoved(({ projectId: project, mediaId }) => {
        forgetCanonicalAudioMeta(project, mediaId);
        artifacts.invalidateSubtitleMediaArtifacts({ projectId: project, mediaId });
      }),
    [app, artifacts],
  );

  // Leaving the page closes the project; the subtitle jobs keep being followed
  // (they belong to the session, and other projects' jobs would go unwatched).
  useEffect(
    () => () => {
      app.library.closeProject();
      void app.core().then((core) => core.clipSources.clear());
      app.waveforms.destroy();
    },
    [app, services],
  );

  return { state, artifacts, videoStart, onPainted };
}
