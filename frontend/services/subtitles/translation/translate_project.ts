// Translating a project's subtitle tracks: the open one on its timeline, a
// closed one in its stored record, and the bookkeeping of failures and
// pending automatic translations.
import type { TimelineTrack } from "../../../editor_core/model";
import { translationCueY } from "../../../editor_core/stores/cue_style";
import type { SubtitleTrackMapping } from "../../../editor_core/stores/subtitle_jobs";
import { findTextTrack, type SubtitleContext } from "../subtitle_context";
import { ProjectLocks, Semaphore } from "./locks";
import { PartialTranslationError, prepareTrackWork, translateTrack, type TrackWork } from "./translate_track";
import { applyCachedTranslation, buildTranslationCacheGroups, upsertTranslationCache } from "./translation_cache";
import { placeTranslationTrack } from "./translation_track";
import { messageOf } from "../../../editor_core/error_text";

export interface TranslateOptions {
  onBatchProgress?(completed: number, total: number): void;
  forceRetry?: boolean;
}

export class TranslationService {
  readonly locks = new ProjectLocks();
  private readonly automatic = new Semaphore(1);

  constructor(private readonly ctx: SubtitleContext) {}

  private configs(targetLanguage: string, mapping: SubtitleTrackMapping) {
    return {
      translation: this.ctx.segmentationConfig(targetLanguage),
      source: this.ctx.segmentationConfig(mapping.sourceLanguage || "auto"),
    };
  }

  /** The tracks with the translation placed, and the mapping that records it. */
  private place(
    tracks: readonly TimelineTrack[],
    mapping: SubtitleTrackMapping,
    targetLanguage: string,
    source: TimelineTrack["elements"],
    translation: TimelineTrack["elements"],
  ): { tracks: TimelineTrack[]; mapping: SubtitleTrackMapping } {
    const placed = placeTranslationTrack(
      tracks,
      mapping.trackId,
      mapping.translationTrackId,
      source as never,
      translation as never,
    );
    const groups = buildTranslationCacheGroups(source as never, translation as never);
    return {
      tracks: placed.tracks,
      mapping: {
        ...mapping,
        translationTrackId: placed.translationTrackId,
        translationLanguage: targetLanguage,
        translationCache: upsertTranslationCache(mapping.translationCache, { targetLanguage, groups }),
      },
    };
  }

  /** The open project: every mapped track into the language; resolves to the number of tracks translated. */
  async translateProject(projectId: string, targetLanguage: string, options: TranslateOptions = {}): Promise<number> {
    const { ctx } = this;
    const editor = ctx.openEditor(projectId);
    if (!editor) throw new Error(`Project ${projectId} is not open`);
    const translationY = translationCueY(editor.project.getActive().settings.canvasSize.height);
    const work = await prepareTrackWork(ctx, projectId, editor.timeline.getTracks());
    const total = work.reduce((n, w) => n + w.requests.length, 0);
    let completed = 0;
    const progress = (done: number) => {
      completed += done;
      options.onBatchProgress?.(completed, total);
    };
    options.onBatchProgress?.(0, total);
    let translated = 0;
    const failed: number[] = [];
    for (const w of work) {
      const mapping = this.refreshedMapping(w, editor.timeline.getTracks());
      ctx.jobs.setEntry("subtitleTrackMap", w.key, mapping);
      const hasTrack = !!findTextTrack(editor.timeline.getTracks(), mapping.translationTrackId);
      if (!options.forceRetry && mapping.translationLanguage === targetLanguage && hasTrack) {
        translated += 1;
        progress(w.requests.length);
        continue;
      }
      const cached = mapping.translationCache?.find((e) => e.targetLanguage === targetLanguage);
      if (!options.forceRetry && cached) {
        const rebuilt = applyCachedTranslation(w.buckets, cached, translationY);
        if (rebuilt.rebuilt) {
          this.store(editor, mapping, w.key, targetLanguage, rebuilt.source, rebuilt.translation);
          translated += 1;
          progress(w.requests.length);
          continue;
        }
      }
      const result = await translateTrack(
        ctx,
        { ...w, mapping },
        {
          targetLanguage,
          configs: this.configs(targetLanguage, mapping),
          translationY,
          onProgress: progress,
        },
      );
      failed.push(...result.failed);
      if (!result.apply) continue;
      this.store(editor, mapping, w.key, targetLanguage, result.source, result.translation);
      translated += 1;
    }
    if (failed.length > 0) throw new PartialTranslationError(total - failed.length, total, failed);
    return translated;
  }

  /** The mapping with its current translation put in its cache. */
  private refreshedMapping(w: TrackWork, tracks: readonly TimelineTrack[]): SubtitleTrackMapping {
    const { mapping } = w;
    if (!mapping.translationLanguage) return mapping;
    const translation = findTextTrack(tracks, mapping.translationTrackId)?.elements ?? [];
    const groups = buildTranslationCacheGroups(w.cues, translation as never);
    return {
      ...mapping,
      translationCache: upsertTranslationCache(mapping.translationCache, {
        targetLanguage: mapping.translationLanguage,
        groups,
      }),
    };
  }

  private store(
    editor: NonNullable<ReturnType<SubtitleContext["openEditor"]>>,
    mapping: SubtitleTrackMapping,
    key: string,
    targetLanguage: string,
    source: TimelineTrack["elements"],
    translation: TimelineTrack["elements"],
  ): void {
    const before = editor.timeline.getTracks();
    const placed = this.place(before, mapping, targetLanguage, source, translation);
    editor.timeline.updateTracks(placed.tracks);
    try {
      this.ctx.jobs.setEntry("subtitleTrackMap", key, placed.mapping);
    } catch (error) {
      editor.timeline.updateTracks(before);
      throw error;
    }
  }

  /** A closed project: its stored record is rewritten. */
  async translateStoredProject(projectId: string, targetLanguage: string): Promise<number> {
    const { ctx } = this;
    const project = await ctx.loadStoredProject(projectId);
    if (!project) {
      console.warn(`[subtitle] Auto-translate: project ${projectId} not found on disk`);
      return 0;
    }
    const translationY = translationCueY(project.settings.canvasSize.height);
    let tracks = project.tracks;
    const work = await prepareTrackWork(ctx, projectId, tracks);
    const total = work.reduce((n, w) => n + w.requests.length, 0);
    const failed: number[] = [];
    let translated = 0;
    for (const w of work) {
      const result = await translateTrack(ctx, w, {
        targetLanguage,
        configs: this.configs(targetLanguage, w.mapping),
        translationY,
        onProgress: () => {},
      });
      failed.push(...result.failed);
      if (!result.apply) continue;
      const placed = this.place(tracks, w.mapping, targetLanguage, result.source, result.translation);
      tracks = placed.tracks;
      ctx.jobs.setEntry("subtitleTrackMap", w.key, placed.mapping);
      translated += 1;
    }
    if (translated > 0) {
      await ctx.deps.storage.saveProject({ ...project, tracks });
      ctx.deps.reloadLibrary?.();
    }
    if (failed.length > 0) throw new PartialTranslationError(total - failed.length, total, failed);
    return translated;
  }

  private writeFailure(projectId: string, targetLanguage: string, error: unknown): void {
    const partial = error instanceof PartialTranslationError ? error : null;
    this.ctx.jobs.setEntry("failedTranslations", projectId, {
      targetLanguage,
      totalGroups: partial?.totalGroups ?? 0,
      failedGroupIndices: partial?.failedGroupIndices ?? [],
      kind: partial && partial.completedGroups > 0 ? "partial" : "total",
      lastAttemptAt: new Date(this.ctx.now()).toISOString(),
    });
  }

  private clearFailure(projectId: string, targetLanguage: string): void {
    if (this.ctx.jobs.failedTranslations[projectId]?.targetLanguage === targetLanguage)
      this.ctx.jobs.removeEntry("failedTranslations", projectId);
  }

  /** The user's translation of the open project. */
  async translateSubtitles(projectId: string, targetLanguage: string, options: TranslateOptions = {}): Promise<number> {
    const record = this.ctx.jobs.failedTranslations[projectId];
    const hadRecord = record?.targetLanguage === targetLanguage;
    const forceRetry = options.forceRetry || hadRecord;
    try {
      const count = await this.locks.withProjectLock(projectId, () =>
        this.translateProject(projectId, targetLanguage, { ...options, forceRetry }),
      );
      this.clearFailure(projectId, targetLanguage);
      return count;
    } catch (error) {
      if (error instanceof PartialTranslationError && hadRecord) this.writeFailure(projectId, targetLanguage, error);
      throw error;
    }
  }

  /** The translation a project was created with, once its transcription is in. */
  async runPendingTranslation(projectId: string, options: { forceRetry?: boolean } = {}): Promise<void> {
    const { ctx } = this;
    await ctx.deps.jobs.hydrated;
    const targetLanguage = ctx.jobs.pendingTranslations[projectId];
    if (!targetLanguage) return;
    ctx.jobs.addToList("translatingProjectIds", projectId);
    try {
      await this.automatic.run(() =>
        this.locks.withProjectLock(projectId, () =>
          ctx.openEditor(projectId)
            ? this.translateProject(projectId, targetLanguage, { forceRetry: options.forceRetry })
            : this.translateStoredProject(projectId, targetLanguage),
        ),
      );
      ctx.jobs.removeEntry("failedTranslations", projectId);
    } catch (error) {
      console.error(`[subtitle] Auto-translate failed for project ${projectId}:`, messageOf(error));
      this.writeFailure(projectId, targetLanguage, error);
    } finally {
      ctx.jobs.removeFromList("translatingProjectIds", projectId);
      ctx.jobs.removeEntry("pendingTranslations", projectId);
    }
  }

  async retryFailedTranslation(projectId: string): Promise<void> {
    const record = this.ctx.jobs.failedTranslations[projectId];
    if (!record) return;
    this.ctx.jobs.setEntry("pendingTranslations", projectId, record.targetLanguage);
    await this.runPendingTranslation(projectId, { forceRetry: true });
  }
}
