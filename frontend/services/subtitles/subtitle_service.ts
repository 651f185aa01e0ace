// The interface's one coordinator of subtitle jobs: generation, the poller's
// completions, resuming after a start, relinks, translation, re-segmentation.
import { applySubtitleResult } from "./apply_result";
import type { WordTimingArtifact } from "./backend_jobs";
import { JobPoller } from "./job_poller";
import { reSegmentProject } from "./resegment_project";
import { resumeActiveJobs } from "./resume_jobs";
import {
  SubtitleContext,
  SUBTITLE_FIELDS,
  findTextTrack,
  type RelinkEvent,
  type SubtitleDeps,
} from "./subtitle_context";
import { startSubtitleGeneration, type GenerationProgress, type SubtitleGenerationInput } from "./subtitle_generation";
import { TranslationService, type TranslateOptions } from "./translation/translate_project";
import { getWordTimings } from "./word_timings";

export class SubtitleService {
  readonly ctx: SubtitleContext;
  readonly poller: JobPoller;
  readonly translation: TranslationService;
  private initialized = false;
  /** Counts stops, so a resume that outlives one tracks nothing more. */
  private stops = 0;
  private removeRelink: (() => void) | null = null;
  private readonly applying = new Map<string, Promise<void>>();
  private onJobApplied: (projectId: string) => void = () => {};

  constructor(deps: SubtitleDeps) {
    this.ctx = new SubtitleContext(deps);
    const ctx = this.ctx;
    this.translation = new TranslationService(ctx);
    this.poller = new JobPoller({
      backend: deps.backend,
      followJob: deps.followJob,
      writeTrackedJob: (job) => ctx.jobs.setEntry("trackedJobs", job.jobId, job),
      removeActiveJob: (jobId) => ctx.jobs.removeFromList("activeJobs", jobId),
      keepResult: (jobId, result) => ctx.jobs.setEntry("completedResults", jobId, result),
      now: deps.now,
      random: deps.random,
    });
    this.poller.setOnJobCompleted(async (jobId, projectId, mediaId) => {
      await this.applySubtitleResult(jobId, projectId, mediaId);
      await this.afterApply(projectId);
    });
    this.poller.setOnJobTimedOut((jobId) => {
      console.warn(
        `[subtitle] Job ${jobId} timed out — polling stopped. The server may still be processing; reopen the project to retry.`,
      );
    });
  }

  initialize(): void {
    if (this.initialized) return;
    this.initialized = true;
    this.removeRelink = this.ctx.deps.media?.onAssetRelinked((event) => this.onRelinked(event)) ?? null;
  }

  stopAll(): void {
    this.stops++;
    this.poller.stopAll();
    this.removeRelink?.();
    this.removeRelink = null;
    this.initialized = false;
  }

  setOnJobApplied(hook: (projectId: string) => void): void {
    this.onJobApplied = hook;
  }

  startSubtitleGeneration(input: SubtitleGenerationInput, progress?: GenerationProgress) {
    const { ctx } = this;
    return startSubtitleGeneration(
      {
        commands: ctx.deps.commands,
        backend: ctx.deps.backend,
        addActiveJob: (job) => ctx.jobs.addToList("activeJobs", job),
        startTracking: (job) => this.poller.startTracking(job),
        now: () => new Date(ctx.now()),
      },
      input,
      progress,
    );
  }

  /** Applies a completed job once, however often it is asked for while it runs. */
  applySubtitleResult(jobId: string, projectId: string, mediaId: string): Promise<void> {
    const running = this.applying.get(jobId);
    if (running) return running;
    const run = applySubtitleResult(this.ctx, jobId, projectId, mediaId).finally(() => this.applying.delete(jobId));
    this.applying.set(jobId, run);
    return run;
  }

  private async afterApply(projectId: string): Promise<void> {
    await this.runPendingTranslation(projectId);
    this.onJobApplied(projectId);
  }

  getJobResult(jobId: string) {
    return this.ctx.deps.backend.getSubtitleJobResult(jobId);
  }

  getWordTimings(jobId: string): Promise<WordTimingArtifact> {
    return getWordTimings(this.ctx, jobId);
  }

  async resumeActiveJobs(): Promise<void> {
    this.initialize();
    const stops = this.stops;
    await resumeActiveJobs(this.ctx, {
      stopped: () => this.stops !== stops,
      startTracking: (job) => this.poller.startTracking(job),
      apply: (jobId, projectId, mediaId) => this.applySubtitleResult(jobId, projectId, mediaId),
      afterApply: (projectId) => this.afterApply(projectId),
    });
  }

  translateSubtitles(projectId: string, targetLanguage: string, options?: TranslateOptions) {
    return this.translation.translateSubtitles(projectId, targetLanguage, options);
  }

  runPendingTranslation(projectId: string, options?: { forceRetry?: boolean }) {
    return this.translation.runPendingTranslation(projectId, options);
  }

  retryFailedTranslation(projectId: string) {
    return this.translation.retryFailedTranslation(projectId);
  }

  reSegmentProject(projectId: string): Promise<number> {
    return this.translation.locks.withProjectLock(projectId, () => reSegmentProject(this.ctx, projectId));
  }

  /** A media item relinked to a different file loses its subtitles. */
  private onRelinked({ projectId, mediaId, fingerprintChanged }: RelinkEvent): void {
    if (!fingerprintChanged) return;
    const { ctx } = this;
    const mapping = ctx.jobs.getTrackMapping(projectId, mediaId);
    const editor = ctx.openEditor(projectId);
    if (mapping && editor) {
      for (const trackId of [mapping.trackId, mapping.translationTrackId]) {
        try {
          if (findTextTrack(editor.timeline.getTracks(), trackId)) editor.timeline.removeTrack({ trackId: trackId! });
        } catch {
          // The track may be gone already.
        }
      }
    }
    ctx.deps.media?.updateAssetSubtitle(mediaId, Object.fromEntries(SUBTITLE_FIELDS.map((k) => [k, undefined])));
    ctx.jobs.removeEntry("subtitleTrackMap", `${projectId}:${mediaId}`);
  }
}
