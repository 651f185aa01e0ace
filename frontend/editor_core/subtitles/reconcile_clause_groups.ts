import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import type { TextElement } from "../model";
import { reconcileRecords, remapDubbingGroupIds } from "./clause_groups";
import type { SubtitleManager } from "./subtitle_manager";

export interface ReconcileContext {
  subtitles: SubtitleManager;
  getTrackMap(): Record<string, SubtitleTrackMapping>;
  setTrackMapping(key: string, mapping: SubtitleTrackMapping): void;
  updateDubbingData(updater: (current: Record<string, unknown>) => Record<string, unknown>): void;
}

/** Brings a subtitle track's clause-group records in line with its replaced cues. */
export function reconcileClauseGroups(ctx: ReconcileContext, trackId: string): void {
  const entries = Object.entries(ctx.getTrackMap());
  const mapping = entries.find(([, m]) => m.trackId === trackId)?.[1];
  if (!mapping) return;
  const { subtitles } = ctx;
  const mediaId = mapping.mediaId;
  const { records, rewrites } = reconcileRecords(
    mediaId,
    subtitles.getCuesForTrack(trackId),
    subtitles.getClauseGroupsForMedia(mediaId),
  );
  subtitles.transaction(() => {
    if (rewrites.size > 0) {
      const rewriteTrack = (id: string | undefined) => {
        if (!id || !subtitles.hasTrack(id)) return;
        const cues = subtitles.getCuesForTrack(id).map((cue): TextElement => {
          const renewed = cue.clauseGroupId ? rewrites.get(cue.clauseGroupId) : undefined;
          return renewed ? { ...cue, clauseGroupId: renewed } : cue;
        });
        subtitles.replaceTrackCues({ trackId: id, cues });
      };
      rewriteTrack(trackId);
      rewriteTrack(mapping.translationTrackId);
      ctx.updateDubbingData((current) =>
        mediaId in current ? { ...current, [mediaId]: remapDubbingGroupIds(current[mediaId], rewrites) } : current,
      );
    }
    subtitles.setClauseGroupsForMedia({ mediaId, records });
  });
  if (rewrites.size === 0) return;
  const live = new Set(records.map((r) => r.id));
  for (const [key, m] of entries) {
    if (m.mediaId !== mediaId || !m.translationCache) continue;
    const translationCache = m.translationCache.map((entry) => ({
      ...entry,
      groups: entry.groups.filter((g) => live.has(g.clauseGroupId)),
    }));
    ctx.setTrackMapping(key, { ...m, translationCache });
  }
}
