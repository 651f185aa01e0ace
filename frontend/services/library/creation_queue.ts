// Background set-up of new projects: two workers, each importing one file,
// putting it on its project's timeline, rendering the picture and starting
// the transcription. The queue starts 200 ms after jobs arrive.
import type { MediaAsset } from "../storage/media_storage";
import { newId } from "../../editor_core/ids";
import type { AudioElement, VideoElement } from "../../editor_core/model";
import type { Project, TimelineTrack } from "../storage/project_types";
import { findMainTrack, newTrack, timelineEnd } from "../../editor_core/timeline/track_rules";
import type { ProjectStatusStore } from "./project_status_store";
import { messageOf } from "../../editor_core/error_text";

export const QUEUE_WORKERS = 2;
export const QUEUE_START_DELAY_MS = 200;

export interface CreationJob {
  projectId: string;
  file: File;
  sourceLanguage: string;
}

export interface SubtitleGenerationRequest {
  projectId: string;
  mediaId: string;
  filePath: string;
  sourceLanguage: string;
  mediaFilename: string;
}

/** Filled by the subtitle pipeline: runs the transcription of one media item to its end. */
export type SubtitleGenerator = (request: SubtitleGenerationRequest) => Promise<void>;

export interface CreationQueueDeps {
  statuses: ProjectStatusStore;
  importFile(file: File): Promise<MediaAsset | null>;
  /** New id, resolved path, registered descriptor, webview address. */
  resolveAsset(asset: MediaAsset): Promise<MediaAsset>;
  saveMediaAsset(projectId: string, asset: MediaAsset): Promise<void>;
  loadProject(id: string): Promise<Project | null>;
  saveProject(project: Project): Promise<void>;
  ensureWaveform(projectId: string, asset: MediaAsset): void;
  renderThumbnail(project: Project, asset: MediaAsset): Promise<string | null>;
  reloadLibrary(): Promise<void>;
  generateSubtitles(): SubtitleGenerator | null;
  toast(title: string, description?: string): void;
}

/** The project with the media on its timeline (video on the main track, audio on a new track). */
export function placeMedia(project: Project, asset: MediaAsset): Project {
  const base = {
    id: newId(),
    mediaId: asset.id,
    name: asset.name,
    startTime: 0,
    duration: asset.duration ?? 0,
    trimStart: 0,
    trimEnd: 0,
  };
  let tracks: TimelineTrack[];
  let settings = project.settings;
  if (asset.type === "audio") {
    const element: AudioElement = { ...base, type: "audio", sourceType: "upload", volume: 1, muted: false };
    const track = { ...newTrack("audio", "Audio track"), elements: [element] };
    tracks = [...project.tracks, track];
  } else {
    const main = findMainTrack(project.tracks);
    const element: VideoElement = {
      ...base,
      type: "video",
      muted: false,
      transform: { scale: 1, position: { x: 0, y: 0 }, rotate: 0 },
      opacity: 1,
    };
    tracks = project.tracks.map((t) => (t === main ? { ...t, elements: [...t.elements, element] } : t));
    if (asset.width && asset.height) {
      const size = { width: asset.width, height: asset.height };
      settings = { ...settings, canvasSize: size, originalCanvasSize: settings.originalCanvasSize ?? size };
    }
    if (asset.fps) settings = { ...settings, fps: asset.fps };
  }
  return { ...project, tracks, settings, metadata: { ...project.metadata, duration: timelineEnd(tracks) } };
}

const stamped = (project: Project): Project => ({
  ...project,
  metadata: { ...project.metadata, updatedAt: new Date(), duration: timelineEnd(project.tracks) },
});

export class CreationQueue {
  private jobs: CreationJob[] = [];
  private running = 0;

  constructor(private readonly deps: CreationQueueDeps) {}

  enqueue(jobs: CreationJob[]): void {
    this.jobs.push(...jobs);
    setTimeout(() => this.fill(), QUEUE_START_DELAY_MS);
  }

  /** Drops the jobs not yet started (their user signed out). */
  clear(): void {
    this.jobs = [];
  }

  private fill(): void {
    while (this.running < QUEUE_WORKERS && this.jobs.length > 0) {
      const job = this.jobs.shift()!;
      this.running += 1;
      void this.work(job).finally(() => {
        this.running -= 1;
        this.fill();
      });
    }
  }

  private async work(job: CreationJob): Promise<void> {
    const { deps } = this;
    const id = job.projectId;
    const name = job.file.name;
    deps.statuses.getState().setUploading(id);
    let asset: MediaAsset | null;
    let project: Project;
    try {
      asset = await deps.importFile(job.file);
      if (!asset) {
        deps.statuses.getState().removeProject(id);
        return;
      }
      asset = await deps.resolveAsset(asset);
      await deps.saveMediaAsset(id, asset);
      const loaded = await deps.loadProject(id);
      if (!loaded) throw new Error(`Project ${id} not found after creation`);
      project = stamped(placeMedia(loaded, asset));
      await deps.saveProject(project);
      deps.ensureWaveform(id, asset);
      try {
        const thumbnail = await deps.renderThumbnail(project, asset);
        if (thumbnail) {
          project = stamped({ ...project, metadata: { ...project.metadata, thumbnail } });
          await deps.saveProject(project);
        }
      } catch (error) {
        console.error(`Thumbnail generation failed for project ${id}:`, error);
      }
      await deps.reloadLibrary();
    } catch (error) {
      console.error(`Background project creation failed for ${name}:`, error);
      deps.toast(`Failed to set up project for ${name}`, messageOf(error) || "Please try again");
      deps.statuses.getState().removeProject(id);
      await deps.reloadLibrary().catch(() => undefined);
      return;
    }
    const transcribable = asset.type === "audio" || (asset.type === "video" && (asset.audioStreamCount ?? 0) > 0);
    const generate = deps.generateSubtitles();
    if (transcribable && asset.sourcePath && generate) {
      try {
        await generate({
          projectId: id,
          mediaId: asset.id,
          filePath: asset.sourcePath,
          sourceLanguage: job.sourceLanguage,
          mediaFilename: asset.name,
        });
      } catch (error) {
        console.error("Background transcription failed:", error);
        deps.toast("Transcription failed", messageOf(error));
      }
    }
    deps.statuses.getState().removeProject(id);
  }
}
