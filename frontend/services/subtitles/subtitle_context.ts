// What the subtitle pipeline's steps share: the commands, the backend, the
// three stores, the stored projects and the open editor.
import type { StoreApi } from "zustand/vanilla";
import type { ChannelStatus } from "../account/account_client";
import type { CommandInvoker } from "../../platform/commands";
import { NativeCommands, type TextCommands } from "../../editor_core/native_commands";
import type { EditorCore } from "../../editor_core/editor_core";
import type { Project, TimelineTrack } from "../../editor_core/model";
import type { SubtitleJobsState, SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import type { SubtitleSegmentationState } from "../../editor_core/stores/subtitle_segmentation";
import type { SubtitleStyleState } from "../../editor_core/stores/subtitle_style";
import type { MediaAsset } from "../storage/media_storage";
import type { BackendJobService } from "./backend_jobs";

type Hydrating<T> = StoreApi<T> & { hydrated?: Promise<void> };

export interface SubtitleStorage {
  loadProject(id: string): Promise<Project | null>;
  saveProject(project: Project): Promise<void>;
  loadMediaAsset(projectId: string, id: string): Promise<MediaAsset | null>;
  saveMediaAsset(projectId: string, asset: MediaAsset): Promise<void>;
}

export interface RelinkEvent {
  projectId: string;
  mediaId: string;
  fingerprintChanged: boolean;
}

/** The open project's media items, as the shell's media manager keeps them. */
export interface OpenProjectMedia {
  updateAssetSubtitle(id: string, patch: Record<string, unknown>): void;
  getAssets(): MediaAsset[];
  onAssetRelinked(callback: (event: RelinkEvent) => void | Promise<void>): () => void;
}

/** The open project as the editor screen hands it to the pipeline. */
export interface OpenSubtitleProject {
  editor: EditorCore | null;
  media?: OpenProjectMedia;
  reloadLibrary?(): void;
  /** The account's usage, refreshed after a transcription was applied. */
  onUsage?(usage: { availableCredits: number; totalCredits: number }): void;
}

export interface SubtitleDeps {
  commands: CommandInvoker;
  backend: BackendJobService;
  jobs: Hydrating<SubtitleJobsState>;
  segmentation: StoreApi<SubtitleSegmentationState>;
  style: StoreApi<SubtitleStyleState>;
  storage: SubtitleStorage;
  /** Follows a job's row in the account service; returns the channel's removal. */
  followJob(jobId: string, onChange: () => void, onStatus: (status: ChannelStatus) => void): () => void;
  /** The editor of the open project, if one is open. */
  editor(): EditorCore | null;
  media?: OpenProjectMedia;
  /** Reloads the project library after a stored project changed. */
  reloadLibrary?(): void;
  /** Receives the account's usage after a transcription was applied. */
  onUsage?(usage: { availableCredits: number; totalCredits: number }): void;
  now?(): number;
  random?(): number;
  sleep?(ms: number): Promise<void>;
}

export const SUBTITLE_FIELDS = ["subtitleStatus", "subtitleJobId", "subtitleTrackId", "subtitleMediaFingerprint"];

export class SubtitleContext {
  /** The native text helpers, for alignment outside the open editor too. */
  readonly text: TextCommands;

  constructor(readonly deps: SubtitleDeps) {
    this.text = new NativeCommands({ invoke: deps.commands });
  }

  get jobs(): SubtitleJobsState {
    return this.deps.jobs.getState();
  }

  now(): number {
    return this.deps.now?.() ?? Date.now();
  }

  random(): number {
    return (this.deps.random ?? Math.random)();
  }

  sleep(ms: number): Promise<void> {
    return this.deps.sleep?.(ms) ?? new Promise((resolve) => setTimeout(resolve, ms));
  }

  /** The editor when the project is the open one. */
  openEditor(projectId: string): EditorCore | null {
    const editor = this.deps.editor();
    return editor && editor.project.getActiveOrNull()?.metadata.id === projectId ? editor : null;
  }

  /** A stored project, read once the mappings are in (the record migrations file old groups by them). */
  async loadStoredProject(projectId: string): Promise<Project | null> {
    await this.deps.jobs.hydrated;
    return this.deps.storage.loadProject(projectId);
  }

  mappingsOf(projectId: string): [string, SubtitleTrackMapping][] {
    return Object.entries(this.jobs.subtitleTrackMap).filter(([, m]) => m.projectId === projectId);
  }

  segmentationConfig(language: string) {
    return this.deps.segmentation.getState().buildSegmentationConfig(language);
  }
}

export const findTextTrack = (tracks: readonly TimelineTrack[], id: string | undefined | null) =>
  id ? tracks.find((t) => t.id === id && t.type === "text") : undefined;
