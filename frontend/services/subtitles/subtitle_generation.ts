// From a media file to a submitted transcription job: fingerprint, canonical
// audio, silence collapse for long audio, job creation, upload, tracking.
import type { CommandInvoker, Json } from "../../platform/commands";
import type { ActiveSubtitleJob } from "../../editor_core/stores/subtitle_jobs";
import { isTerminalState, type BackendJobService, type CreateSubtitleJobReply } from "./backend_jobs";

export const MAX_AUDIO_MINUTES = 240;
export const MAX_AUDIO_MS = MAX_AUDIO_MINUTES * 60_000;
export const COLLAPSE_FROM_MS = 30_000;

export interface SubtitleGenerationInput {
  projectId: string;
  mediaId: string;
  filePath: string;
  /** The project's source language code, or "auto". */
  sourceLanguage: string;
  mediaFilename: string;
}

export type GenerationPhase =
  "fingerprinting" | "preprocessing" | "chunking" | "creating" | "uploading" | "submitted" | "polling";

export type GenerationProgress = (update: { phase: GenerationPhase; message: string }) => void;

export interface SubtitleGenerationDeps {
  commands: CommandInvoker;
  backend: BackendJobService;
  addActiveJob(job: ActiveSubtitleJob): void;
  startTracking(job: ActiveSubtitleJob): void;
  now?(): Date;
}

async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The hash of the options a job's result depends on. */
export function subtitleOptionsHash(sourceLanguage: string): Promise<string> {
  return sha256Hex(JSON.stringify({ sourceLanguage }));
}

export async function startSubtitleGeneration(
  deps: SubtitleGenerationDeps,
  input: SubtitleGenerationInput,
  progress: GenerationProgress = () => {},
): Promise<CreateSubtitleJobReply> {
  const { commands, backend } = deps;
  const now = () => deps.now?.() ?? new Date();
  const { projectId, mediaId, sourceLanguage } = input;

  progress({ phase: "fingerprinting", message: "Computing media fingerprint..." });
  const { fingerprint } = await commands("compute_media_fingerprint", { filePath: input.filePath });

  progress({ phase: "preprocessing", message: "Extracting and normalizing audio..." });
  const audio = await commands("preprocess_subtitle_audio", { projectId, mediaId, filePath: input.filePath });
  if (audio.audioDurationMs > MAX_AUDIO_MS) {
    const minutes = Math.round(audio.audioDurationMs / 60_000);
    throw new Error(
      `Audio is too long for subtitle generation: ${minutes} min. The maximum supported length is ${MAX_AUDIO_MINUTES} min.`,
    );
  }

  let collapsed = null;
  if (audio.audioDurationMs >= COLLAPSE_FROM_MS) {
    progress({ phase: "chunking", message: "Removing long silences..." });
    try {
      collapsed = await commands("vad_collapse_audio", { projectId, mediaId, audioFilePath: audio.audioFilePath });
    } catch (error) {
      console.warn("VAD silence collapse failed, falling back to full-file upload:", error);
    }
  }

  const optionsHash = await subtitleOptionsHash(sourceLanguage);
  progress({ phase: "creating", message: "Creating subtitle job..." });
  const job = await backend.createSubtitleJob({
    projectId,
    mediaFingerprint: fingerprint,
    sourceLanguage,
    subtitleOptionsHash: optionsHash,
  });
  const active: ActiveSubtitleJob = {
    jobId: job.jobId,
    jobIdentityHash: job.jobIdentityHash,
    mediaFingerprint: fingerprint,
    subtitleOptionsHash: optionsHash,
    projectId,
    mediaId,
    startedAt: now().toISOString(),
  };

  if (job.existing && isTerminalState(job.state)) {
    // A finished job of the same identity: nothing to upload. A completed one
    // is still applied, through the same completion path as a new job's.
    if (job.state === "completed") {
      deps.addActiveJob(active);
      deps.startTracking(active);
    }
    return job;
  }

  progress({ phase: "uploading", message: "Uploading audio for processing..." });
  const useCollapsed = !!collapsed && !!collapsed.audioFilePath && collapsed.segments.length > 0;
  const manifest: Record<string, Json> = {
    jobId: job.jobId,
    jobIdentityHash: job.jobIdentityHash,
    mediaFingerprint: fingerprint,
    sourceLanguage,
    subtitleOptionsHash: optionsHash,
    audioKey: `${job.jobId}/input_audio.wav`,
    audioSha256: useCollapsed ? collapsed!.sha256 : audio.audioSha256,
    audioMimeType: "audio/wav",
    audioDurationMs: audio.audioDurationMs,
    processedAudioDurationMs: useCollapsed ? collapsed!.collapsedDurationMs : audio.audioDurationMs,
    createdAt: now().toISOString(),
  };
  if (useCollapsed) manifest.speechSegments = collapsed!.segments;
  manifest.mediaFilename = input.mediaFilename;
  await backend.uploadSubtitleAudio(job.jobId, manifest, useCollapsed ? collapsed!.audioFilePath : audio.audioFilePath);
  progress({ phase: "submitted", message: "Subtitle job submitted for processing" });

  if (!isTerminalState(job.state)) {
    deps.addActiveJob(active);
    deps.startTracking(active);
    progress({ phase: "polling", message: "Waiting for subtitle processing..." });
  }
  return job;
}
