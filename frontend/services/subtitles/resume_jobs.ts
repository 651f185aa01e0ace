// Jobs still open from this or an earlier run: track the running ones again,
// apply the finished ones that have not been applied, drop the rest.
import type { ActiveSubtitleJob } from "../../editor_core/stores/subtitle_jobs";
import { isTerminalState, type SubtitleJobStatus } from "./backend_jobs";
import { type SubtitleContext } from "./subtitle_context";
import { messageOf } from "../../editor_core/error_text";

const APPLY_RETRY_WINDOW_MS = 24 * 3_600_000;

export interface ResumeSteps {
  startTracking(job: ActiveSubtitleJob): void;
  apply(jobId: string, projectId: string, mediaId: string): Promise<void>;
  afterApply(projectId: string): Promise<void>;
  /** True once the service stopped (sign-out): what is left is resumed at the next start. */
  stopped?(): boolean;
}

export async function resumeActiveJobs(ctx: SubtitleContext, steps: ResumeSteps): Promise<void> {
  await ctx.deps.jobs.hydrated;
  const stopped = () => steps.stopped?.() ?? false;
  for (const job of [...ctx.jobs.activeJobs]) {
    if (stopped()) return;
    let status: SubtitleJobStatus;
    try {
      status = await ctx.deps.backend.getSubtitleJobStatus(job.jobId);
    } catch {
      if (!stopped()) steps.startTracking(job);
      continue;
    }
    if (stopped()) return;
    if (!isTerminalState(status.state)) {
      steps.startTracking(job);
      continue;
    }
    let applyFailed = false;
    if (status.state === "completed") {
      try {
        ctx.jobs.setEntry("completedResults", job.jobId, await ctx.deps.backend.getSubtitleJobResult(job.jobId));
      } catch (error) {
        console.warn(`[subtitle] resume: failed to fetch result for job ${job.jobId}:`, messageOf(error));
      }
      if (stopped()) return;
      if (!ctx.jobs.getTrackMapping(job.projectId, job.mediaId)) {
        try {
          await steps.apply(job.jobId, job.projectId, job.mediaId);
          try {
            await steps.afterApply(job.projectId);
          } catch (error) {
            console.warn(`[subtitle] resume: post-apply step failed for project ${job.projectId}:`, messageOf(error));
          }
        } catch (error) {
          console.error(`[subtitle] resume: failed to apply result for job ${job.jobId}:`, messageOf(error));
          applyFailed = true;
        }
      }
    }
    if (applyFailed) {
      const age = ctx.now() - Date.parse(job.startedAt);
      const tracked = {
        jobId: job.jobId,
        projectId: job.projectId,
        mediaId: job.mediaId,
        state: status.state,
        retryCount: status.retryCount,
        maxRetryCount: status.maxRetryCount,
        errorCode: status.errorCode,
        completedAt: status.completedAt,
        realtimeConnected: false,
        applyFailed: true,
      };
      if (!(age > APPLY_RETRY_WINDOW_MS)) {
        ctx.jobs.setEntry("trackedJobs", job.jobId, tracked);
        continue;
      }
      console.warn(`[subtitle] resume: giving up on job ${job.jobId} apply after ${Math.floor(age / 3_600_000)}h`);
      ctx.jobs.setEntry("trackedJobs", job.jobId, {
        ...tracked,
        state: "failed_terminal",
        errorCode: status.errorCode || "INTERNAL_ERROR",
      });
      ctx.jobs.removeFromList("activeJobs", job.jobId);
      continue;
    }
    ctx.jobs.removeFromList("activeJobs", job.jobId);
    ctx.jobs.removeEntry("trackedJobs", job.jobId);
  }
}
