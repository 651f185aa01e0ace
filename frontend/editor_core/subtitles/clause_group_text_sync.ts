import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import type { ClauseGroupRecord } from "../model";
import type { SubtitleManager } from "./subtitle_manager";
import type { SubtitleSignal } from "./subtitle_signal";

export const TEXT_SYNC_DELAY_MS = 200;

/** All groups of a media item, or the listed ones. */
type Scope = "all" | Set<string>;

export interface TextSyncContext {
  subtitles: SubtitleManager;
  getTrackMap(): Record<string, SubtitleTrackMapping>;
  joinCueTexts(texts: string[]): Promise<string>;
}

/**
 * Keeps each clause group's joined source and translated text, and its
 * revision, in step with committed cue edits.
 */
export class ClauseGroupTextSync {
  private pending = new Map<string, Scope>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private flushing = false;
  private readonly unsubscribe: () => void;

  constructor(private readonly ctx: TextSyncContext) {
    this.unsubscribe = ctx.subtitles.subscribe({ kinds: ["content-edit", "structural"] }, (s) => this.onSignal(s));
  }

  dispose(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.unsubscribe();
    this.pending.clear();
  }

  private onSignal(signal: SubtitleSignal): void {
    if (signal.kind === "content-edit" && !signal.committed) return;
    const mappings = Object.values(this.ctx.getTrackMap());
    const media = new Set(signal.mediaIds ?? []);
    for (const trackId of signal.trackIds ?? []) {
      const m = mappings.find((x) => x.trackId === trackId || x.translationTrackId === trackId);
      if (m) media.add(m.mediaId);
    }
    if (media.size === 0) for (const m of mappings) media.add(m.mediaId);
    let groupIds: Set<string> | null = null;
    if (signal.kind !== "structural") {
      groupIds = new Set();
      for (const cueId of signal.cueIds ?? []) {
        const g = this.ctx.subtitles.getCue(cueId)?.clauseGroupId;
        if (g) groupIds.add(g);
      }
    }
    for (const mediaId of media) this.addScope(mediaId, groupIds ?? "all");
    this.restartTimer();
  }

  private addScope(mediaId: string, scope: Scope): void {
    const current = this.pending.get(mediaId);
    if (current === "all" || scope === "all") {
      this.pending.set(mediaId, "all");
      return;
    }
    this.pending.set(mediaId, new Set([...(current ?? []), ...scope]));
  }

  private restartTimer(): void {
    if (this.flushing) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.flush();
    }, TEXT_SYNC_DELAY_MS);
  }

  private async flush(): Promise<void> {
    if (this.flushing) return;
    this.flushing = true;
    const scopes = this.pending;
    this.pending = new Map();
    try {
      for (const [mediaId, scope] of scopes) {
        try {
          await this.flushMedia(mediaId, scope);
        } catch (error) {
          console.warn("[subtitle] clause-group text sync failed", error);
        }
      }
    } finally {
      this.flushing = false;
      if (this.pending.size > 0) this.restartTimer();
    }
  }

  private async flushMedia(mediaId: string, scope: Scope): Promise<void> {
    const { subtitles } = this.ctx;
    const mapping = Object.values(this.ctx.getTrackMap()).find((m) => m.mediaId === mediaId);
    const records = subtitles.getClauseGroupsForMedia(mediaId);
    if (!mapping || records.length === 0) return;
    const language = mapping.translationLanguage;
    const version = subtitles.getVersion();
    const inScope = records.filter((r) => scope === "all" || scope.has(r.id));
    const contentsOf = (trackId: string | undefined, groupId: string) =>
      trackId
        ? subtitles
            .getCuesForTrack(trackId)
            .filter((c) => c.clauseGroupId === groupId)
            .map((c) => c.content)
        : [];
    const joined = await Promise.all(
      inScope.map(async (r) => ({
        id: r.id,
        source: await this.ctx.joinCueTexts(contentsOf(mapping.trackId, r.id)),
        translation: language ? await this.ctx.joinCueTexts(contentsOf(mapping.translationTrackId, r.id)) : undefined,
      })),
    );
    if (subtitles.getVersion() !== version) {
      this.addScope(mediaId, scope);
      return;
    }
    const byId = new Map(joined.map((j) => [j.id, j]));
    let changed = false;
    const next = subtitles.getClauseGroupsForMedia(mediaId).map((record): ClauseGroupRecord => {
      const j = byId.get(record.id);
      if (!j) return record;
      const sourceChanged = j.source !== (record.sourceText ?? "");
      const translationChanged =
        !!language &&
        j.translation !== undefined &&
        j.translation.trim() !== "" &&
        j.translation !== record.translatedTextByLang?.[language];
      if (!sourceChanged && !translationChanged) return record;
      changed = true;
      const updated: ClauseGroupRecord = { ...record, sourceText: j.source, revision: record.revision + 1 };
      if (translationChanged && language)
        updated.translatedTextByLang = { ...record.translatedTextByLang, [language]: j.translation as string };
      return updated;
    });
    if (changed) subtitles.setClauseGroupsForMedia({ mediaId, records: next });
  }
}
