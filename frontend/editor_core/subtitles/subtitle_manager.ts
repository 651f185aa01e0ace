import type { ClauseGroupMap, ClauseGroupRecord, Project, TextElement, TimelineTrack } from "../model";
import { mergeSignals, type SubtitleSignal, type SubtitleSignalKind } from "./subtitle_signal";

export interface SubtitleSnapshot {
  tracks: Map<string, TextElement[]>;
  clauseGroups?: ClauseGroupMap;
}

interface Listener {
  kinds?: ReadonlySet<SubtitleSignalKind>;
  fn: (signal: SubtitleSignal) => void;
}

const byStartThenId = (a: TextElement, b: TextElement) => a.startTime - b.startTime || a.id.localeCompare(b.id);

/**
 * The open project's cues (the elements of its text tracks) and clause
 * groups, indexed for time lookup. Every change raises the version and
 * emits a typed signal.
 */
export class SubtitleManager {
  private version = 0;
  private cueById = new Map<string, TextElement>();
  private cueOrderByTrack = new Map<string, string[]>();
  private startTimesByTrack = new Map<string, number[]>();
  private maxDurationByTrack = new Map<string, number>();
  private trackByCueId = new Map<string, string>();
  private clauseGroupsByMedia = new Map<string, ClauseGroupRecord[]>();
  private listeners = new Set<Listener>();
  private depth = 0;
  private queued: SubtitleSignal[] = [];
  /** A stamp per track, new whenever its cues change: untouched tracks keep their projection. */
  private trackStamps = new Map<string, number>();
  private stampCounter = 0;
  private projected = new Map<string, { base: TimelineTrack; stamp: number; track: TimelineTrack }>();

  getVersion(): number {
    return this.version;
  }

  hydrateFromProject(project: Project): void {
    this.clearIndex();
    for (const track of project.tracks) {
      if (track.type !== "text") continue;
      this.indexTrack(track.id, track.elements as TextElement[]);
    }
    for (const [mediaId, records] of Object.entries(project.clauseGroups ?? {}))
      this.clauseGroupsByMedia.set(mediaId, [...records]);
    this.emit({ kind: "structural", trackIds: this.getTrackIds(), loaded: true });
    this.emit({ kind: "clause-groups-changed", mediaIds: [...this.clauseGroupsByMedia.keys()], loaded: true });
  }

  reset(): void {
    this.clearIndex();
    this.emit({ kind: "structural", loaded: true });
    this.emit({ kind: "clause-groups-changed", loaded: true });
  }

  getCue(id: string): TextElement | null {
    return this.cueById.get(id) ?? null;
  }

  getCuesForTrack(trackId: string): TextElement[] {
    return (this.cueOrderByTrack.get(trackId) ?? []).map((id) => this.cueById.get(id) as TextElement);
  }

  getTrackIds(): string[] {
    return [...this.cueOrderByTrack.keys()];
  }

  hasTrack(trackId: string): boolean {
    return this.cueOrderByTrack.has(trackId);
  }

  trackOfCue(cueId: string): string | undefined {
    return this.trackByCueId.get(cueId);
  }

  getClauseGroupsForMedia(mediaId: string): ClauseGroupRecord[] {
    return this.clauseGroupsByMedia.get(mediaId) ?? [];
  }

  getAllClauseGroups(): ClauseGroupMap {
    return Object.fromEntries(this.clauseGroupsByMedia);
  }

  getVisibleAt(query: { trackIds?: string[]; time: number }): TextElement[] {
    const { time } = query;
    if (!Number.isFinite(time)) return [];
    const out: TextElement[] = [];
    for (const trackId of query.trackIds ?? this.cueOrderByTrack.keys()) {
      const order = this.cueOrderByTrack.get(trackId);
      const starts = this.startTimesByTrack.get(trackId);
      if (!order || !starts || order.length === 0) continue;
      const maxDuration = this.maxDurationByTrack.get(trackId) ?? 0;
      // Last cue whose start is <= time.
      let lo = 0;
      let hi = starts.length - 1;
      let last = -1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        if (starts[mid] <= time) {
          last = mid;
          lo = mid + 1;
        } else hi = mid - 1;
      }
      for (let i = last; i >= 0; i--) {
        if (starts[i] < time - maxDuration) break;
        const cue = this.cueById.get(order[i]) as TextElement;
        if (cue.startTime <= time && time < cue.startTime + cue.duration) out.push(cue);
      }
    }
    return out.sort(byStartThenId);
  }

  getActiveAt(query: { trackIds?: string[]; time: number }): TextElement | null {
    return this.getVisibleAt(query)[0] ?? null;
  }

  transaction<T>(fn: () => T): T {
    this.depth++;
    try {
      return fn();
    } finally {
      this.depth--;
      if (this.depth === 0 && this.queued.length > 0) {
        const queued = this.queued;
        this.queued = [];
        this.version++;
        for (const signal of mergeSignals(queued)) this.deliver(signal);
      }
    }
  }

  patchCue(args: { id: string; patch: Partial<TextElement>; committed?: boolean }): void {
    const cue = this.cueById.get(args.id);
    if (!cue) return;
    const trackId = this.trackByCueId.get(args.id) as string;
    const next = { ...cue, ...args.patch } as TextElement;
    this.cueById.set(args.id, next);
    this.touch(trackId);
    const keys = Object.keys(args.patch);
    const base = { trackIds: [trackId], cueIds: [args.id] };
    if (keys.length === 1 && keys[0] === "content") {
      this.emit({ kind: "content-edit", ...base, committed: args.committed ?? false });
    } else if ("startTime" in args.patch || "duration" in args.patch) {
      this.resort(trackId);
      this.emit({ kind: "timing-edit", ...base });
    } else {
      this.emit({ kind: "style-edit", ...base });
    }
  }

  replaceTrackCues(args: { trackId: string; cues: TextElement[] }): void {
    this.dropTrackCues(args.trackId);
    this.indexTrack(args.trackId, args.cues);
    this.emit({ kind: "structural", trackIds: [args.trackId], cueIds: args.cues.map((c) => c.id) });
  }

  /** New versions of some cues of one track that differ only in timing: one re-sort, one timing signal. */
  retimeCues(args: { trackId: string; cues: TextElement[] }): void {
    for (const cue of args.cues) this.cueById.set(cue.id, cue);
    this.resort(args.trackId);
    this.emit({ kind: "timing-edit", trackIds: [args.trackId], cueIds: args.cues.map((c) => c.id) });
  }

  insertCue(args: { trackId: string; cue: TextElement }): void {
    if (!this.cueOrderByTrack.has(args.trackId)) this.cueOrderByTrack.set(args.trackId, []);
    this.indexCue(args.trackId, args.cue);
    this.resort(args.trackId);
    this.emit({ kind: "structural", trackIds: [args.trackId], cueIds: [args.cue.id] });
  }

  deleteCue(args: { id: string }): void {
    const trackId = this.trackByCueId.get(args.id);
    this.cueById.delete(args.id);
    this.trackByCueId.delete(args.id);
    if (trackId !== undefined) {
      this.cueOrderByTrack.set(
        trackId,
        (this.cueOrderByTrack.get(trackId) ?? []).filter((id) => id !== args.id),
      );
      this.resort(trackId);
    }
    this.emit({ kind: "structural", trackIds: trackId !== undefined ? [trackId] : [], cueIds: [args.id] });
  }

  moveCue(args: { id: string; targetTrackId: string; newStartTime?: number }): void {
    const cue = this.cueById.get(args.id);
    const sourceTrackId = this.trackByCueId.get(args.id);
    if (!cue || sourceTrackId === undefined) return;
    if (sourceTrackId === args.targetTrackId && args.newStartTime === undefined) return;
    this.cueOrderByTrack.set(
      sourceTrackId,
      (this.cueOrderByTrack.get(sourceTrackId) ?? []).filter((id) => id !== args.id),
    );
    if (args.newStartTime !== undefined) this.cueById.set(args.id, { ...cue, startTime: args.newStartTime });
    const target = this.cueOrderByTrack.get(args.targetTrackId) ?? [];
    if (!target.includes(args.id)) target.push(args.id);
    this.cueOrderByTrack.set(args.targetTrackId, target);
    this.trackByCueId.set(args.id, args.targetTrackId);
    this.resort(args.targetTrackId);
    this.resort(sourceTrackId);
    this.emit({ kind: "structural", trackIds: [args.targetTrackId, sourceTrackId], cueIds: [args.id] });
  }

  removeTrack(args: { trackId: string }): void {
    const removed = this.cueOrderByTrack.get(args.trackId) ?? [];
    this.dropTrackCues(args.trackId);
    this.cueOrderByTrack.delete(args.trackId);
    this.startTimesByTrack.delete(args.trackId);
    this.maxDurationByTrack.delete(args.trackId);
    this.projected.delete(args.trackId);
    this.touch(args.trackId);
    this.emit({ kind: "structural", trackIds: [args.trackId], cueIds: removed });
  }

  setClauseGroupsForMedia(args: { mediaId: string; records: ClauseGroupRecord[] }): void {
    this.clauseGroupsByMedia.set(args.mediaId, [...args.records]);
    this.emit({ kind: "clause-groups-changed", mediaIds: [args.mediaId] });
  }

  private deleteClauseGroupsForMedia(mediaId: string): void {
    this.clauseGroupsByMedia.delete(mediaId);
    this.emit({ kind: "clause-groups-changed", mediaIds: [mediaId] });
  }

  /** The tracks with the live cues; a text track whose cues did not change since the last call is the same object. */
  projectToTracks(tracks: TimelineTrack[]): TimelineTrack[] {
    return tracks.map((track) => {
      if (track.type !== "text" || !this.cueOrderByTrack.has(track.id)) return track;
      const stamp = this.trackStamps.get(track.id) ?? 0;
      const last = this.projected.get(track.id);
      if (last && last.base === track && last.stamp === stamp) return last.track;
      const projected = { ...track, elements: this.getCuesForTrack(track.id) };
      this.projected.set(track.id, { base: track, stamp, track: projected });
      return projected;
    });
  }

  serializeClauseGroups(): ClauseGroupMap {
    return Object.fromEntries(this.clauseGroupsByMedia);
  }

  snapshotForUndo(args: { trackIds?: string[]; includeClauseGroups: boolean }): SubtitleSnapshot {
    const tracks = new Map<string, TextElement[]>();
    for (const trackId of args.trackIds ?? this.getTrackIds()) tracks.set(trackId, this.getCuesForTrack(trackId));
    const snapshot: SubtitleSnapshot = { tracks };
    if (args.includeClauseGroups) {
      snapshot.clauseGroups = Object.fromEntries(
        [...this.clauseGroupsByMedia].map(([mediaId, records]) => [mediaId, [...records]]),
      );
    }
    return snapshot;
  }

  restoreFromUndo(snapshot: SubtitleSnapshot): void {
    this.transaction(() => {
      for (const [trackId, cues] of snapshot.tracks) this.replaceTrackCues({ trackId, cues });
      const groups = snapshot.clauseGroups;
      if (groups) {
        for (const mediaId of [...this.clauseGroupsByMedia.keys()])
          if (!(mediaId in groups)) this.deleteClauseGroupsForMedia(mediaId);
        for (const [mediaId, records] of Object.entries(groups)) this.setClauseGroupsForMedia({ mediaId, records });
      }
    });
  }

  subscribe(options: { kinds?: SubtitleSignalKind[] }, fn: (signal: SubtitleSignal) => void): () => void {
    const listener: Listener = { kinds: options.kinds ? new Set(options.kinds) : undefined, fn };
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private emit(signal: SubtitleSignal): void {
    if (this.depth > 0) {
      this.queued.push(signal);
      return;
    }
    this.version++;
    this.deliver(signal);
  }

  private deliver(signal: SubtitleSignal): void {
    for (const listener of [...this.listeners]) {
      if (listener.kinds && !listener.kinds.has(signal.kind)) continue;
      listener.fn(signal);
    }
  }

  /** Indexes a whole track's cue list at once. */
  private indexTrack(trackId: string, cues: TextElement[]): void {
    const order: string[] = [];
    const seen = new Set<string>();
    for (const cue of cues) {
      this.detachFromOtherTrack(cue.id, trackId);
      this.cueById.set(cue.id, cue);
      this.trackByCueId.set(cue.id, trackId);
      if (!seen.has(cue.id)) order.push(cue.id);
      seen.add(cue.id);
    }
    this.cueOrderByTrack.set(trackId, order);
    this.resort(trackId);
  }

  /** A cue id arriving on one track leaves the track that held it before. */
  private detachFromOtherTrack(cueId: string, trackId: string): void {
    const previousTrack = this.trackByCueId.get(cueId);
    if (previousTrack === undefined || previousTrack === trackId) return;
    this.cueOrderByTrack.set(
      previousTrack,
      (this.cueOrderByTrack.get(previousTrack) ?? []).filter((id) => id !== cueId),
    );
    this.resort(previousTrack);
  }

  private indexCue(trackId: string, cue: TextElement): void {
    this.detachFromOtherTrack(cue.id, trackId);
    this.cueById.set(cue.id, cue);
    this.trackByCueId.set(cue.id, trackId);
    const order = this.cueOrderByTrack.get(trackId) as string[];
    if (!order.includes(cue.id)) order.push(cue.id);
  }

  private dropTrackCues(trackId: string): void {
    for (const id of this.cueOrderByTrack.get(trackId) ?? []) {
      if (this.trackByCueId.get(id) !== trackId) continue;
      this.cueById.delete(id);
      this.trackByCueId.delete(id);
    }
  }

  private touch(trackId: string): void {
    this.trackStamps.set(trackId, ++this.stampCounter);
  }

  private resort(trackId: string): void {
    this.touch(trackId);
    const order = this.cueOrderByTrack.get(trackId);
    if (!order) return;
    const cues = order.map((id) => this.cueById.get(id) as TextElement).sort(byStartThenId);
    this.cueOrderByTrack.set(
      trackId,
      cues.map((c) => c.id),
    );
    this.startTimesByTrack.set(
      trackId,
      cues.map((c) => c.startTime),
    );
    this.maxDurationByTrack.set(
      trackId,
      cues.reduce((m, c) => Math.max(m, c.duration), 0),
    );
  }

  private clearIndex(): void {
    this.projected.clear();
    this.cueById.clear();
    this.cueOrderByTrack.clear();
    this.startTimesByTrack.clear();
    this.maxDurationByTrack.clear();
    this.trackByCueId.clear();
    this.clauseGroupsByMedia.clear();
  }
}
