// Audio files dropped from the desktop onto the timeline: imported as media of
// the open project and placed at the playhead, on the track the drop point
// chooses (a new audio track where none suits).
import { useEffect, useRef, type RefObject } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import type { MediaAsset } from "../../editor_core/model";
import { AUDIO_EXTENSIONS, extensionOf } from "../../services/library/media_kind";
import type { DragDropEvent } from "../../services/app_services";
import { computeDropTarget } from "./drop_target";
import { TIMELINE_CONSTANTS } from "./geometry";

export const DROP_UNREADABLE = "Dropped files could not be read";
export const DROP_NOT_AUDIO = "Only audio files can be dropped on the timeline";

export interface FileDropDeps {
  core: EditorCore;
  listenDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void>;
  fileFromPath(path: string): Promise<File>;
  importMediaFiles(files: File[]): Promise<MediaAsset[]>;
  /** Adds the item to the open project's media and returns it as stored. */
  addMediaAsset(asset: MediaAsset): Promise<MediaAsset>;
  ensureWaveform(asset: MediaAsset): void;
  toastError(title: string): void;
}

function placeholderBuffer(): AudioBuffer | undefined {
  try {
    return typeof AudioBuffer === "undefined" ? undefined : new AudioBuffer({ length: 1, sampleRate: 44100 });
  } catch {
    return undefined;
  }
}

/** Handles one drop; `point` is the drop position in track-row coordinates. */
export async function dropAudioFiles(
  deps: FileDropDeps,
  paths: string[],
  point: () => { x: number; y: number },
  zoomLevel: () => number,
): Promise<void> {
  const audioPaths = paths.filter((p) => AUDIO_EXTENSIONS.includes(extensionOf(p.replace(/\\/g, "/"))));
  if (audioPaths.length === 0) return;
  const files: File[] = [];
  for (const path of audioPaths) {
    try {
      files.push(await deps.fileFromPath(path));
    } catch (error) {
      console.error("Dropped file could not be read:", path, error);
    }
  }
  if (files.length === 0) return deps.toastError(DROP_UNREADABLE);
  const imported = (await deps.importMediaFiles(files)).filter((a) => a.type === "audio");
  const added: MediaAsset[] = [];
  for (const asset of imported) {
    try {
      const stored = await deps.addMediaAsset(asset);
      deps.ensureWaveform(stored);
      added.push(stored);
    } catch (error) {
      console.error("Failed to add dropped media:", error);
    }
  }
  if (added.length === 0) return deps.toastError(DROP_NOT_AUDIO);
  const { core } = deps;
  for (const asset of added) {
    const { x, y } = point();
    const duration =
      asset.duration && asset.duration > 0 ? asset.duration : TIMELINE_CONSTANTS.DEFAULT_ELEMENT_DURATION;
    const tracks = core.timeline.getTracks();
    const target = computeDropTarget({
      elementType: "audio",
      mouseX: x,
      mouseY: y,
      tracks,
      playheadTime: core.playback.currentTime,
      isExternalDrop: true,
      elementDuration: duration,
      pixelsPerSecond: TIMELINE_CONSTANTS.PIXELS_PER_SECOND,
      zoomLevel: zoomLevel(),
    });
    if (!target) continue;
    const trackId = target.isNewTrack
      ? core.timeline.addTrack({ type: "audio", index: target.trackIndex })
      : tracks[target.trackIndex]?.id;
    if (!trackId) continue;
    core.timeline.insertElement({
      element: {
        type: "audio",
        mediaId: asset.id,
        name: asset.name,
        duration,
        startTime: target.xPosition,
        trimStart: 0,
        trimEnd: 0,
        buffer: placeholderBuffer(),
      },
      placement: { mode: "explicit", trackId },
    });
  }
}

export function useTimelineFileDrop({
  containerRef,
  rowsRef,
  zoomLevel,
  deps,
}: {
  containerRef: RefObject<HTMLElement | null>;
  /** The track rows below the header: drop points are taken relative to them, scroll included. */
  rowsRef: RefObject<HTMLElement | null>;
  zoomLevel: number;
  deps: FileDropDeps;
}): void {
  const zoom = useRef(zoomLevel);
  zoom.current = zoomLevel;
  useEffect(() => {
    let off: (() => void) | null = null;
    let alive = true;
    deps
      .listenDragDrop((event) => {
        if (event.type !== "drop") return;
        const container = containerRef.current;
        if (!container) return;
        const box = container.getBoundingClientRect();
        const { x, y } = event.position;
        if (x < box.left || x > box.right || y < box.top || y > box.bottom) return;
        const point = () => {
          const rows = rowsRef.current?.getBoundingClientRect() ?? box;
          return { x: x - rows.left, y: y - rows.top };
        };
        void dropAudioFiles(deps, event.paths, point, () => zoom.current);
      })
      .then(
        (u) => {
          if (alive) off = u;
          else u();
        },
        (error: unknown) => console.error("Failed to register native timeline drop listener", error),
      );
    return () => {
      alive = false;
      off?.();
    };
  }, [containerRef, rowsRef, deps]);
}
