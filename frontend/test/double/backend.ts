// The double of the maker's backend API: subtitle jobs with audio upload,
// their results and words, translation, usage, and dubbing jobs. A job walks
// through a script of states, each change pushed as a realtime UPDATE of its
// row; failures can be injected per route.
import { createHash, randomUUID } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { HttpError, json, readBytes, readJson } from "./http";
import { makeTranscript, mp3DurationMs, silentMp3, speechSpans, type TimedToken } from "./transcript";
import { checkUpload } from "./upload";

export interface ScriptStep {
  state: string;
  errorCode?: string;
}

export interface Failure {
  method?: string;
  /** Matches the backend path (after the base address) when it starts with this text. */
  path: string;
  status: number;
  /** Answered as {"error": ...}; `raw` is sent as it stands instead. */
  error?: string;
  raw?: string;
  delayMs?: number;
  count?: number;
}

export interface SubtitleJob {
  jobId: string;
  userId: string;
  projectId: string;
  jobIdentityHash: string;
  mediaFingerprint: string;
  sourceLanguage: string;
  subtitleOptionsHash: string;
  state: string;
  retryCount: number;
  maxRetryCount: number;
  errorCode: string | null;
  completedAt: string | null;
  uploads: number;
  tokens: TimedToken[] | null;
}

export interface DubbingJob {
  jobId: string;
  userId: string;
  projectId: string;
  mediaId: string;
  state: string;
  errorCode: string | null;
  segments: Map<string, { targetDurationMs: number }>;
}

export interface BackendDouble {
  subtitleJobs: Map<string, SubtitleJob>;
  dubbingJobs: Map<string, DubbingJob>;
  /** The states a new job walks through after its upload (subtitle) or creation (dubbing). */
  script: { subtitle: ScriptStep[]; dubbing: ScriptStep[] };
  /** Time between two steps; null: only `advance` moves a job on. */
  stepMs: number | null;
  failures: Failure[];
  /** Translation groups answered as failed, by group index. */
  failedGroups: Set<number>;
  /** The audio every dub segment answers; null: silent MP3 as long as the segment's slot. */
  dubAudio: { audio: Buffer; durationMs: number } | null;
  /** Added before every translation answer, to show how callers overlap their requests. */
  latencyMs: number;
  /** Translation requests being answered now, and the most seen at once, by batch (several groups) or single group. */
  translateInFlight: { batches: number; singles: number; maxBatches: number; maxSingles: number };
  usage: Map<string, { availableCredits: number; totalCredits: number }>;
  /** Moves a job one step along its script; false when it has none left. */
  advance(jobId: string): boolean;
  close(): void;
}

const MAX_UPLOAD_BYTES = 512 * 1024 * 1024;
const TERMINAL = new Set(["completed", "failed_terminal", "failed"]);
const VOICES = [
  { voiceId: "double-ava", name: "Ava", tone: "warm" },
  { voiceId: "double-ben", name: "Ben", tone: "calm" },
  { voiceId: "double-cy", name: "Cy" },
];

function text(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, `${key} is required`);
  return value;
}

export function createBackendDouble(options: {
  pushUpdate: (table: string, record: Record<string, unknown>) => void;
  stepMs?: number | null;
}): BackendDouble & {
  handle(req: IncomingMessage, res: ServerResponse, path: string, userId: string, origin?: string): Promise<void>;
} {
  const subtitleJobs = new Map<string, SubtitleJob>();
  const dubbingJobs = new Map<string, DubbingJob>();
  const pending = new Map<string, { steps: ScriptStep[]; timer?: NodeJS.Timeout }>();
  const usage = new Map<string, { availableCredits: number; totalCredits: number }>();

  const subtitleRow = (job: SubtitleJob) => ({
    id: job.jobId,
    user_id: job.userId,
    project_id: job.projectId,
    state: job.state,
    retry_count: job.retryCount,
    max_retry_count: job.maxRetryCount,
    error_code: job.errorCode,
    completed_at: job.completedAt,
  });
  const dubbingRow = (job: DubbingJob) => ({
    id: job.jobId,
    user_id: job.userId,
    project_id: job.projectId,
    state: job.state,
    error_code: job.errorCode,
  });

  const applyStep = (jobId: string, step: ScriptStep) => {
    const sub = subtitleJobs.get(jobId);
    if (sub) {
      if (step.state === "failed_retryable") sub.retryCount += 1;
      sub.state = step.state;
      sub.errorCode = step.errorCode ?? null;
      if (step.state === "completed") sub.completedAt = new Date().toISOString();
      options.pushUpdate("subtitle_jobs", subtitleRow(sub));
      return;
    }
    const dub = dubbingJobs.get(jobId);
    if (dub) {
      dub.state = step.state;
      dub.errorCode = step.errorCode ?? null;
      options.pushUpdate("dubbing_jobs", dubbingRow(dub));
    }
  };

  const schedule = (jobId: string) => {
    const entry = pending.get(jobId);
    if (!entry || double.stepMs === null) return;
    entry.timer = setTimeout(() => {
      entry.timer = undefined;
      if (double.advance(jobId)) schedule(jobId);
    }, double.stepMs);
  };

  const startScript = (jobId: string, steps: ScriptStep[]) => {
    if (pending.has(jobId)) return;
    pending.set(jobId, { steps: [...steps] });
    schedule(jobId);
  };

  const ownJob = <T extends { userId: string }>(jobs: Map<string, T>, jobId: string, userId: string): T => {
    const job = jobs.get(jobId);
    if (!job || job.userId !== userId) throw new HttpError(404, "Job not found");
    return job;
  };

  const completed = (job: SubtitleJob) => {
    if (job.state !== "completed") throw new HttpError(409, `Job is ${job.state}, not completed`);
    return job;
  };

  const detectedLanguage = (job: SubtitleJob) => (job.sourceLanguage === "auto" ? "en" : job.sourceLanguage);

  async function route(req: IncomingMessage, path: string, userId: string): Promise<unknown> {
    const method = req.method ?? "GET";
    let m: RegExpMatchArray | null;

    if (method === "POST" && path === "/subtitles/jobs") {
      const body = await readJson(req);
      const fields = ["projectId", "mediaFingerprint", "sourceLanguage", "subtitleOptionsHash"].map((k) =>
        text(body, k),
      );
      const [projectId, mediaFingerprint, sourceLanguage, subtitleOptionsHash] = fields;
      const jobIdentityHash = createHash("sha256")
        .update([userId, ...fields.slice(1)].join("\n"))
        .digest("hex");
      const existing = [...subtitleJobs.values()].find(
        (j) => j.userId === userId && j.jobIdentityHash === jobIdentityHash,
      );
      if (existing) return { jobId: existing.jobId, jobIdentityHash, state: existing.state, existing: true };
      const job: SubtitleJob = {
        jobId: randomUUID(),
        userId,
        projectId,
        jobIdentityHash,
        mediaFingerprint,
        sourceLanguage,
        subtitleOptionsHash,
        state: "queued",
        retryCount: 0,
        maxRetryCount: 3,
        errorCode: null,
        completedAt: null,
        uploads: 0,
        tokens: null,
      };
      subtitleJobs.set(job.jobId, job);
      return { jobId: job.jobId, jobIdentityHash, state: job.state, existing: false };
    }
    if (method === "POST" && (m = path.match(/^\/subtitles\/jobs\/([^/]+)\/upload$/))) {
      const job = ownJob(subtitleJobs, decodeURIComponent(m[1]), userId);
      if (TERMINAL.has(job.state)) throw new HttpError(409, `Job is ${job.state}; nothing to upload`);
      const body = await readBytes(req, MAX_UPLOAD_BYTES);
      const manifest = await checkUpload(job, String(req.headers["content-type"] ?? ""), body);
      job.uploads += 1;
      job.tokens = makeTranscript(speechSpans(manifest.audioDurationMs, manifest.speechSegments));
      startScript(job.jobId, double.script.subtitle);
      return { jobId: job.jobId, state: job.state };
    }
    if (method === "GET" && (m = path.match(/^\/subtitles\/jobs\/([^/]+)(\/result|\/result\/download|\/words)?$/))) {
      const job = ownJob(subtitleJobs, decodeURIComponent(m[1]), userId);
      switch (m[2]) {
        case undefined:
          return {
            jobId: job.jobId,
            state: job.state,
            retryCount: job.retryCount,
            maxRetryCount: job.maxRetryCount,
            errorCode: job.errorCode,
            completedAt: job.completedAt,
          };
        case "/result":
          completed(job);
          return {
            jobId: job.jobId,
            state: job.state,
            completedAt: job.completedAt,
            wordCount: job.tokens?.filter((t) => t.type === "word").length ?? 0,
          };
        case "/result/download":
          completed(job);
          return {
            wordTimingRef: job.tokens ? `${job.jobId}/words.json` : undefined,
            mediaFingerprint: job.mediaFingerprint,
            detectedLanguage: detectedLanguage(job),
          };
        default:
          completed(job);
          return {
            version: 1,
            jobId: job.jobId,
            provider: "tessaline-double",
            sourceLanguage: job.sourceLanguage,
            createdAt: job.completedAt,
            tokens: job.tokens ?? [],
          };
      }
    }
    if (method === "DELETE" && (m = path.match(/^\/subtitles\/projects\/([^/]+)$/))) {
      const projectId = decodeURIComponent(m[1]);
      let deleted = 0;
      for (const job of [...subtitleJobs.values()])
        if (job.userId === userId && job.projectId === projectId) {
          subtitleJobs.delete(job.jobId);
          clearTimeout(pending.get(job.jobId)?.timer);
          pending.delete(job.jobId);
          deleted += 1;
        }
      return { deleted };
    }
    if (method === "POST" && path === "/translation/translate") {
      const body = await readJson(req);
      const targetLanguage = text(body, "targetLanguage");
      const groups = body.groups;
      if (!Array.isArray(groups)) throw new HttpError(400, "groups must be a list");
      const kind = groups.length > 1 ? "batches" : "singles";
      const seen = double.translateInFlight;
      seen[kind] += 1;
      seen[kind === "batches" ? "maxBatches" : "maxSingles"] = Math.max(
        seen[kind === "batches" ? "maxBatches" : "maxSingles"],
        seen[kind],
      );
      try {
        if (double.latencyMs > 0) await new Promise((r) => setTimeout(r, double.latencyMs));
      } finally {
        seen[kind] -= 1;
      }
      const translations: { groupIndex: number; text: string }[] = [];
      const failedGroups: { groupIndex: number; code: string }[] = [];
      for (const g of groups as { text?: unknown; groupIndex?: unknown }[]) {
        if (typeof g?.text !== "string" || typeof g.groupIndex !== "number")
          throw new HttpError(400, "each group needs text and groupIndex");
        if (double.failedGroups.has(g.groupIndex))
          failedGroups.push({ groupIndex: g.groupIndex, code: "TRANSLATION_FAILED" });
        else translations.push({ groupIndex: g.groupIndex, text: `[${targetLanguage}] ${g.text}` });
      }
      return failedGroups.length > 0 ? { translations, failedGroups } : { translations };
    }
    if (method === "GET" && path === "/usage") {
      return { usage: usage.get(userId) ?? { availableCredits: 100, totalCredits: 100 } };
    }
    if (method === "GET" && path === "/dubbing/voices") return { voices: VOICES };
    if (method === "POST" && path === "/dubbing/jobs") {
      const body = await readJson(req);
      const projectId = text(body, "projectId");
      const mediaId = text(body, "mediaId");
      if (!Array.isArray(body.segments) || body.segments.length === 0)
        throw new HttpError(400, "segments must be a non-empty list");
      const segments = new Map<string, { targetDurationMs: number }>();
      for (const s of body.segments as Record<string, unknown>[]) {
        const id = text(s ?? {}, "clauseGroupId");
        text(s, "text");
        text(s, "voiceId");
        if (typeof s.targetDurationMs !== "number" || !(s.targetDurationMs > 0))
          throw new HttpError(400, "targetDurationMs must be a positive number");
        segments.set(id, { targetDurationMs: s.targetDurationMs });
      }
      const job: DubbingJob = {
        jobId: randomUUID(),
        userId,
        projectId,
        mediaId,
        state: "queued",
        errorCode: null,
        segments,
      };
      dubbingJobs.set(job.jobId, job);
      startScript(job.jobId, double.script.dubbing);
      return { jobId: job.jobId };
    }
    if (method === "GET" && (m = path.match(/^\/dubbing\/jobs\/([^/]+)(?:\/segments\/([^/]+))?$/))) {
      const job = ownJob(dubbingJobs, decodeURIComponent(m[1]), userId);
      if (m[2] === undefined) return { jobId: job.jobId, state: job.state, errorCode: job.errorCode };
      if (job.state !== "completed") throw new HttpError(409, `Job is ${job.state}, not completed`);
      const segment = job.segments.get(decodeURIComponent(m[2]));
      if (!segment) throw new HttpError(404, "Segment not found");
      if (double.dubAudio)
        return { audioBase64: double.dubAudio.audio.toString("base64"), durationMs: double.dubAudio.durationMs };
      const audio = silentMp3(segment.targetDurationMs);
      return { audioBase64: audio.toString("base64"), durationMs: mp3DurationMs(audio.length) };
    }
    throw new HttpError(404, "Not found");
  }

  const double = {
    subtitleJobs,
    dubbingJobs,
    script: {
      subtitle: [{ state: "transcribing" }, { state: "completed" }],
      dubbing: [{ state: "processing" }, { state: "completed" }],
    },
    stepMs: options.stepMs === undefined ? null : options.stepMs,
    failures: [] as Failure[],
    failedGroups: new Set<number>(),
    dubAudio: null as BackendDouble["dubAudio"],
    latencyMs: 0,
    translateInFlight: { batches: 0, singles: 0, maxBatches: 0, maxSingles: 0 },
    usage,
    advance(jobId: string) {
      const entry = pending.get(jobId);
      const step = entry?.steps.shift();
      if (!entry || !step) return false;
      applyStep(jobId, step);
      if (entry.steps.length === 0 || TERMINAL.has(step.state)) {
        clearTimeout(entry.timer);
        pending.delete(jobId);
        return false;
      }
      return true;
    },
    close() {
      for (const entry of pending.values()) clearTimeout(entry.timer);
      pending.clear();
    },
    async handle(req: IncomingMessage, res: ServerResponse, path: string, userId: string, origin?: string) {
      const method = req.method ?? "GET";
      const failure = double.failures.find(
        (f) => (f.count ?? 1) > 0 && path.startsWith(f.path) && (!f.method || f.method === method),
      );
      if (failure) {
        failure.count = (failure.count ?? 1) - 1;
        if (failure.delayMs) await new Promise((r) => setTimeout(r, failure.delayMs));
        if (failure.raw !== undefined) {
          res.writeHead(failure.status, { "Content-Type": "text/plain" });
          res.end(failure.raw);
          return;
        }
        return json(res, failure.status, { error: failure.error ?? "Injected failure" }, origin);
      }
      try {
        json(res, 200, await route(req, path, userId), origin);
      } catch (error) {
        if (!(error instanceof HttpError)) throw error;
        json(res, error.status, { error: error.message }, origin);
      }
    },
  };
  return double;
}
