// The maker's backend: transcription, translation and dubbing jobs and the
// account's usage, through the two native request commands. Every request
// carries the signed-in session's token; nothing here logs a request.
import type { CommandInvoker, Json, TimedTokenInput } from "../../platform/commands";
import { messageOf } from "../../editor_core/error_text";

export const NOT_AUTHENTICATED = "Not authenticated: no active session";
const STATUS_TIMEOUT_SECONDS = 15;

export type SubtitleJobState =
  "queued" | "uploading" | "transcribing" | "translating" | "failed_retryable" | "completed" | "failed_terminal";

export const isTerminalState = (state: string): boolean => state === "completed" || state === "failed_terminal";

export interface CreateSubtitleJobRequest {
  projectId: string;
  mediaFingerprint: string;
  sourceLanguage: string;
  subtitleOptionsHash: string;
}

export interface CreateSubtitleJobReply {
  jobId: string;
  jobIdentityHash: string;
  state: string;
  existing: boolean;
}

export interface SubtitleJobStatus {
  state: string;
  retryCount: number;
  maxRetryCount: number;
  errorCode: string | null;
  completedAt: string | null;
}

export interface SubtitleResultArtifact {
  wordTimingRef?: string | null;
  mediaFingerprint?: string;
  detectedLanguage?: string | null;
  [key: string]: unknown;
}

export interface WordTimingArtifact {
  version: number;
  jobId: string;
  provider: string;
  sourceLanguage: string;
  createdAt: string;
  tokens: TimedTokenInput[];
}

export interface TranslationRequestGroup {
  text: string;
  groupIndex: number;
}

/** A neighbouring clause group sent as context (1 before, 2 after the group). */
export interface TranslationReferenceGroup {
  groupIndex: number;
  sourceText: string;
  translationText?: string;
}

export interface TranslateRequest {
  groups: TranslationRequestGroup[];
  targetLanguage: string;
  sourceLanguage: string;
  retryReason?: string;
  referenceGroups?: TranslationReferenceGroup[];
}

export interface TranslateReply {
  translations: { groupIndex: number; text: string }[];
  failedGroups?: { groupIndex: number; code: string }[];
}

export interface Usage {
  availableCredits: number;
  totalCredits: number;
}

export interface DubbingSegmentRequest {
  clauseGroupId: string;
  text: string;
  voiceId: string;
  targetDurationMs: number;
  languageCode?: string;
}

export interface BackendJobsDeps {
  commands: CommandInvoker;
  /** The backend's base address (a setting). */
  baseUrl(): string;
  /** The signed-in session's access token, or null without a session. */
  accessToken(): Promise<string | null>;
}

const jobPath = (jobId: string) => `/subtitles/jobs/${encodeURIComponent(jobId)}`;
const dubbingPath = (jobId: string) => `/dubbing/jobs/${encodeURIComponent(jobId)}`;

export class BackendJobService {
  constructor(private readonly deps: BackendJobsDeps) {}

  private async token(): Promise<string> {
    const token = await this.deps.accessToken();
    if (!token) throw new Error(NOT_AUTHENTICATED);
    return token;
  }

  private async request<T>(
    method: string,
    path: string,
    body: Json = null,
    options: { timeoutSeconds?: number; failure?: string } = {},
  ): Promise<T> {
    const authToken = await this.token();
    const args = { baseUrl: this.deps.baseUrl(), path, method, body, authToken };
    try {
      const reply = await this.deps.commands(
        "backend_json_request",
        options.timeoutSeconds ? { ...args, timeoutSeconds: options.timeoutSeconds } : args,
      );
      return reply as T;
    } catch (error) {
      // The message only: the arguments hold the token.
      throw new Error(messageOf(error) || options.failure || "Backend request failed", { cause: error });
    }
  }

  createSubtitleJob(request: CreateSubtitleJobRequest): Promise<CreateSubtitleJobReply> {
    return this.request("POST", "/subtitles/jobs", { ...request });
  }

  async uploadSubtitleAudio(jobId: string, manifest: Record<string, Json>, filePath: string): Promise<void> {
    const authToken = await this.token();
    try {
      await this.deps.commands("post_backend_form_data", {
        baseUrl: this.deps.baseUrl(),
        path: `${jobPath(jobId)}/upload`,
        payload: {
          fields: { manifest: JSON.stringify(manifest) },
          file: {
            fieldName: "audio",
            fileName: "input_audio.wav",
            mimeType: "audio/wav",
            filePath,
            deleteAfterUpload: false,
          },
        },
        authToken,
      });
    } catch (error) {
      throw new Error(messageOf(error) || "Upload failed", { cause: error });
    }
  }

  getSubtitleJobStatus(jobId: string): Promise<SubtitleJobStatus> {
    return this.request("GET", jobPath(jobId), null, { timeoutSeconds: STATUS_TIMEOUT_SECONDS });
  }

  getSubtitleJobResult(jobId: string): Promise<Json> {
    return this.request("GET", `${jobPath(jobId)}/result`);
  }

  getSubtitleResultArtifact(jobId: string): Promise<SubtitleResultArtifact> {
    return this.request("GET", `${jobPath(jobId)}/result/download`);
  }

  getWordTimings(jobId: string): Promise<WordTimingArtifact> {
    return this.request("GET", `${jobPath(jobId)}/words`);
  }

  deleteProjectSubtitles(projectId: string): Promise<void> {
    return this.request("DELETE", `/subtitles/projects/${encodeURIComponent(projectId)}`);
  }

  translate(request: TranslateRequest): Promise<TranslateReply> {
    return this.request("POST", "/translation/translate", request as unknown as Json);
  }

  async getUsage(): Promise<Usage> {
    const reply = await this.request<{ usage: Usage }>("GET", "/usage", null, { failure: "Failed to fetch usage" });
    return reply.usage;
  }

  createDubbingJob(request: {
    projectId: string;
    mediaId: string;
    segments: DubbingSegmentRequest[];
  }): Promise<{ jobId: string }> {
    return this.request("POST", "/dubbing/jobs", request as unknown as Json);
  }

  getDubbingJobStatus(jobId: string): Promise<{ state: string; errorCode?: string | null }> {
    return this.request("GET", dubbingPath(jobId), null, { timeoutSeconds: STATUS_TIMEOUT_SECONDS });
  }

  getDubbingSegment(jobId: string, clauseGroupId: string): Promise<{ audioBase64: string; durationMs: number }> {
    return this.request("GET", `${dubbingPath(jobId)}/segments/${encodeURIComponent(clauseGroupId)}`);
  }

  getDubbingVoices(): Promise<{ voices: { voiceId: string; name: string; tone?: string }[] }> {
    return this.request("GET", "/dubbing/voices");
  }
}
