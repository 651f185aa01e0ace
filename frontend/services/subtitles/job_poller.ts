// Follows submitted transcription jobs until they end: realtime change
// notifications on the job's row, and status polls as a safety net (a fixed
// interval while notifications flow, jittered backoff while they do not).
import type { ChannelStatus } from "../account/account_client";
import type { ActiveSubtitleJob, TrackedSubtitleJob } from "../../editor_core/stores/subtitle_jobs";
import { isTerminalState, type BackendJobService, type SubtitleJobStatus } from "./backend_jobs";
import { messageOf } from "../../editor_core/error_text";

export const SAFETY_INTERVAL_MS = 3000;
export const FALLBACK_MIN_MS = 800;
export const FALLBACK_MAX_MS = 15000;
export const FALLBACK_JITTER_FACTOR = 0.2;
export const MAX_AGE_MS = 86_400_000;
export const MAX_CONSECUTIVE_ERRORS = 10;

export type JobCallback = (jobId: string, projectId: string, mediaId: string) => void | Promise<void>;

export interface JobPollerDeps {
  backend: Pick<BackendJobService, "getSubtitleJobStatus" | "getSubtitleJobResult">;
  /** Follows the job's row; returns the channel's removal. */
  followJob(jobId: string, onChange: () => void, onStatus: (status: ChannelStatus) => void): () => void;
  writeTrackedJob(job: TrackedSubtitleJob): void;
  removeActiveJob(jobId: string): void;
  keepResult(jobId: string, result: unknown): void;
  now?(): number;
  random?(): number;
}

interface Tracking {
  jobId: string;
  projectId: string;
  mediaId: string;
  timer: ReturnType<typeof setTimeout> | null;
  removeChannel: (() => void) | null;
  realtimeConnected: boolean;
  fetchInFlight: boolean;
  backoffAttempt: number;
  consecutiveErrors: number;
  startedAt: number;
  stopped: boolean;
}

/** The wait before the next poll while realtime is down, for backoff attempt n. */
export function backoffDelay(attempt: number, random: () => number): number {
  const base = Math.min(FALLBACK_MIN_MS * 2 ** attempt, FALLBACK_MAX_MS);
  return Math.max(FALLBACK_MIN_MS, Math.round(base + base * FALLBACK_JITTER_FACTOR * (2 * random() - 1)));
}

export class JobPoller {
  private readonly jobs = new Map<string, Tracking>();
  private onCompleted: JobCallback = () => {};
  private onTimedOut: JobCallback = () => {};

  constructor(private readonly deps: JobPollerDeps) {}

  private now(): number {
    return this.deps.now?.() ?? Date.now();
  }

  setOnJobCompleted(callback: JobCallback): void {
    this.onCompleted = callback;
  }

  setOnJobTimedOut(callback: JobCallback): void {
    this.onTimedOut = callback;
  }

  isTracking(jobId: string): boolean {
    return this.jobs.has(jobId);
  }

  startTracking(job: Pick<ActiveSubtitleJob, "jobId" | "projectId" | "mediaId">): void {
    if (this.jobs.has(job.jobId)) return;
    const t: Tracking = {
      jobId: job.jobId,
      projectId: job.projectId,
      mediaId: job.mediaId,
      timer: null,
      removeChannel: null,
      realtimeConnected: false,
      fetchInFlight: false,
      backoffAttempt: 0,
      consecutiveErrors: 0,
      startedAt: this.now(),
      stopped: false,
    };
    this.jobs.set(job.jobId, t);
    t.removeChannel = this.deps.followJob(
      job.jobId,
      () => {
        if (!t.stopped && !t.fetchInFlight) void this.executePoll(t);
      },
      (status) => this.onChannelStatus(t, status),
    );
    this.schedule(t);
  }

  stopTracking(jobId: string): void {
    const t = this.jobs.get(jobId);
    if (!t) return;
    t.stopped = true;
    if (t.timer) clearTimeout(t.timer);
    t.timer = null;
    t.removeChannel?.();
    t.removeChannel = null;
    this.jobs.delete(jobId);
  }

  stopAll(): void {
    for (const jobId of [...this.jobs.keys()]) this.stopTracking(jobId);
  }

  private onChannelStatus(t: Tracking, status: ChannelStatus): void {
    if (t.stopped) return;
    if (status === "SUBSCRIBED") {
      t.realtimeConnected = true;
      t.backoffAttempt = 0;
      if (t.timer) clearTimeout(t.timer);
      t.timer = null;
      this.schedule(t);
    } else if (status === "CHANNEL_ERROR" || status === "TIMED_OUT") {
      t.realtimeConnected = false;
      // The safety interval was for a live channel: the backoff takes over at once.
      if (t.timer) this.schedule(t);
    }
  }

  private schedule(t: Tracking): void {
    if (t.stopped) return;
    if (t.timer) clearTimeout(t.timer);
    const delay = t.realtimeConnected
      ? SAFETY_INTERVAL_MS
      : backoffDelay(t.backoffAttempt, this.deps.random ?? Math.random);
    t.timer = setTimeout(() => {
      t.timer = null;
      void this.executePoll(t);
    }, delay);
  }

  private write(t: Tracking, status: SubtitleJobStatus, extra: Partial<TrackedSubtitleJob> = {}): void {
    this.deps.writeTrackedJob({
      jobId: t.jobId,
      projectId: t.projectId,
      mediaId: t.mediaId,
      state: status.state,
      retryCount: status.retryCount,
      maxRetryCount: status.maxRetryCount,
      errorCode: status.errorCode,
      completedAt: status.completedAt,
      realtimeConnected: t.realtimeConnected,
      ...extra,
    });
  }

  private async executePoll(t: Tracking): Promise<void> {
    if (t.stopped || t.fetchInFlight) return;
    if (t.timer) clearTimeout(t.timer);
    t.timer = null;
    const age = this.now() - t.startedAt;
    if (age > MAX_AGE_MS) {
      console.warn(`[job-poller] Job ${t.jobId} exceeded max polling age (${Math.floor(age / 60_000)}min), stopping`);
      await this.giveUp(t);
      return;
    }
    t.fetchInFlight = true;
    try {
      let status: SubtitleJobStatus;
      try {
        status = await this.deps.backend.getSubtitleJobStatus(t.jobId);
      } catch (error) {
        t.consecutiveErrors += 1;
        console.warn(`[job-poller] Poll failed for job ${t.jobId} (attempt ${t.consecutiveErrors}):`, messageOf(error));
        if (t.consecutiveErrors >= MAX_CONSECUTIVE_ERRORS) {
          console.warn(`[job-poller] Job ${t.jobId} hit ${t.consecutiveErrors} consecutive errors, stopping`);
          await this.giveUp(t);
          return;
        }
        if (!t.realtimeConnected) t.backoffAttempt += 1;
        return;
      }
      if (t.stopped) return;
      t.consecutiveErrors = 0;
      this.write(t, status);
      if (isTerminalState(status.state)) {
        await this.finish(t, status);
        return;
      }
      if (!t.realtimeConnected) t.backoffAttempt += 1;
    } finally {
      t.fetchInFlight = false;
      if (!t.stopped) this.schedule(t);
    }
  }

  private async finish(t: Tracking, status: SubtitleJobStatus): Promise<void> {
    if (status.state === "completed") {
      try {
        this.deps.keepResult(t.jobId, await this.deps.backend.getSubtitleJobResult(t.jobId));
      } catch {
        // The result reply is kept only for reading later; applying does not need it.
      }
      if (!t.stopped) {
        try {
          await this.onCompleted(t.jobId, t.projectId, t.mediaId);
          this.deps.removeActiveJob(t.jobId);
        } catch (error) {
          console.error(`[job-poller] Completion callback failed for job ${t.jobId}:`, error);
          this.write(t, status, { applyFailed: true });
        }
      }
    } else {
      this.deps.removeActiveJob(t.jobId);
    }
    this.stopTracking(t.jobId);
  }

  private async giveUp(t: Tracking): Promise<void> {
    this.deps.writeTrackedJob({
      jobId: t.jobId,
      projectId: t.projectId,
      mediaId: t.mediaId,
      state: "failed_terminal",
      retryCount: 0,
      maxRetryCount: 0,
      errorCode: "INTERNAL_ERROR",
      completedAt: null,
      realtimeConnected: false,
    });
    this.deps.removeActiveJob(t.jobId);
    try {
      await this.onTimedOut(t.jobId, t.projectId, t.mediaId);
    } catch (error) {
      console.error(`[job-poller] Timeout callback failed for job ${t.jobId}:`, error);
    }
    this.stopTracking(t.jobId);
  }
}
