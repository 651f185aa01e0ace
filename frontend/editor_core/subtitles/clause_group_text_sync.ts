import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import { LruCache } from "../lru_cache";
import type { ClauseGroupRecord, TextElement } from "../model";
import type { SubtitleManager } from "./subtitle_manager";
import type { SubtitleSignal } from "./subtitle_signal";

export const TEXT_SYNC_DELAY_MS = 200;
const JOIN_CACHE_SIZE = 20_000;

/** All groups of a media item, or the listed ones. */
type Scope = "all" | Set<string>;

export interface TextSyncContext {
  subtitles: SubtitleManager;
  getTrackMap(): Record<string, SubtitleTrackMapping>;
  joinCueTexts(texts: string[]): Promise<string>;
}

/** The cue texts of each clause group on one track, as a key for comparing and caching joins. */
function textsByGroup(cues: TextElement[]): Map<string, string> {
  const texts = new Map<string, string[]>();
  for (const cue of cues) {
    if (!cue.clauseGroupId) continue;
    const list = texts.get(cue.clauseGroupId);
    if (list) list.push(cue.content);
    else texts.set(cue.clauseGroupId, [cue.content]);
  }
  return new Map([...texts].map(([groupId, list]) => [groupId, JSON.stringify(list)]));
}

/**
 * Keeps each clause group's joined source and translated text, and its
 * revision, in step with committed cue edits. A loaded project's group texts
 * are taken as in step: the cue texts each group was last joined from are
 * kept per track, and only a group whose texts differ from those is joined
 * again; joins are cached by their input texts.
 */
export class ClauseGroupTextSync {
  /** Track id → group id → the cue texts the group's text is known to match. */
  private joinedFrom = new Map<string, Map<string, string>>();
  private joins = new LruCache<string, string>(JOIN_CACHE_SIZE);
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
    if (signal.loaded) {
      this.takeLoaded();
      return;
    }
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

  /** A project was loaded or closed: what it holds is in step, and nothing queued before it applies. */
  private takeLoaded(): void {
    const { subtitles } = this.ctx;
    this.pending.clear();
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.joinedFrom = new Map(
      subtitles.getTrackIds().map((trackId) => [trackId, textsByGroup(subtitles.getCuesForTrack(trackId))]),
    );
  }

  private async join(key: string): Promise<string> {
    const known = this.joins.get(key);
    if (known !== undefined) return known;
    const joined = await this.ctx.joinCueTexts(JSON.parse(key) as string[]);
    this.joins.set(key, joined);
    return joined;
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
    const sourceTexts = textsByGroup(subtitles.getCuesForTrack(mapping.trackId));
    const translationTexts = mapping.translationTrackId
      ? textsByGroup(subtitles.getCuesForTrack(mapping.translationTrackId))
      : new Map<string, string>();
    const sourceFrom = this.joinedFrom.get(mapping.trackId);
    const translationFrom = mapping.translationTrackId ? this.joinedFrom.get(mapping.translationTrackId) : undefined;
    const empty = JSON.stringify([]);
    const work = inScope.flatMap((r) => {
      const source = sourceTexts.get(r.id) ?? empty;
      const translation = language ? (translationTexts.get(r.id) ?? empty) : undefined;
      // A known track without cues of the group held no texts for it.
      const sourceStale = (sourceFrom ? (sourceFrom.get(r.id) ?? empty) : undefined) !== source;
      const translationStale =
        translation !== undefined &&
        (translationFrom ? (translationFrom.get(r.id) ?? empty) : undefined) !== translation;
      return sourceStale || translationStale
        ? [
            {
              id: r.id,
              source: sourceStale ? source : undefined,
              translation: translationStale ? translation : undefined,
            },
          ]
        : [];
    });
    if (work.length === 0) return;
    const joined = await Promise.all(
      work.map(async (w) => ({
        id: w.id,
        source: w.source !== undefined ? await this.join(w.source) : undefined,
        translation: w.translation !== undefined ? await this.join(w.translation) : undefined,
      })),
    );
    if (subtitles.getVersion() !== version) {
      this.addScope(mediaId, scope);
      return;
    }
    const remember = (trackId: string | undefined, groupId: string, texts: string | undefined) => {
      if (!trackId || texts === undefined) return;
      const byGroup = this.joinedFrom.get(trackId) ?? new Map<string, string>();
      byGroup.set(groupId, texts);
      this.joinedFrom.set(trackId, byGroup);
    };
    for (const w of work) {
      remember(mapping.trackId, w.id, w.source);
      remember(mapping.translationTrackId, w.id, w.translation);
    }
    const byId = new Map(joined.map((j) => [j.id, j]));
    let changed = false;
    const next = subtitles.getClauseGroupsForMedia(mediaId).map((record): ClauseGroupRecord => {
      const j = byId.get(record.id);
      if (!j) return record;
      const sourceChanged = j.source !== undefined && j.source !== (record.sourceText ?? "");
      const translationChanged =
        !!language &&
        j.translation !== undefined &&
        j.translation.trim() !== "" &&
        j.translation !== record.translatedTextByLang?.[language];
      if (!sourceChanged && !translationChanged) return record;
      changed = true;
      const updated: ClauseGroupRecord = { ...record, revision: record.revision + 1 };
      if (sourceChanged) updated.sourceText = j.source;
      if (translationChanged && language)
        updated.translatedTextByLang = { ...record.translatedTextByLang, [language]: j.translation as string };
      return updated;
    });
    if (changed) subtitles.setClauseGroupsForMedia({ mediaId, records: next });
  }
}
