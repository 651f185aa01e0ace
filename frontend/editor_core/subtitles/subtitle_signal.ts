export type SubtitleSignalKind = "structural" | "content-edit" | "timing-edit" | "style-edit" | "clause-groups-changed";

export interface SubtitleSignal {
  kind: SubtitleSignalKind;
  trackIds?: string[];
  cueIds?: string[];
  mediaIds?: string[];
  committed?: boolean;
  /** A project was loaded or closed: the cues and groups were replaced wholesale. */
  loaded?: boolean;
}

const union = (a?: string[], b?: string[]): string[] | undefined => {
  if (!a && !b) return undefined;
  return [...new Set([...(a ?? []), ...(b ?? [])])];
};

/** Merges queued signals by kind, in the order the kinds first appear. */
export function mergeSignals(queued: SubtitleSignal[]): SubtitleSignal[] {
  const byKind = new Map<SubtitleSignalKind, SubtitleSignal>();
  for (const s of queued) {
    const prev = byKind.get(s.kind);
    if (!prev) {
      byKind.set(s.kind, { ...s });
      continue;
    }
    const merged: SubtitleSignal = { kind: s.kind };
    const trackIds = union(prev.trackIds, s.trackIds);
    const cueIds = union(prev.cueIds, s.cueIds);
    const mediaIds = union(prev.mediaIds, s.mediaIds);
    if (trackIds) merged.trackIds = trackIds;
    if (cueIds) merged.cueIds = cueIds;
    if (mediaIds) merged.mediaIds = mediaIds;
    if (prev.committed !== undefined || s.committed !== undefined) merged.committed = !!prev.committed || !!s.committed;
    if (prev.loaded || s.loaded) merged.loaded = true;
    byKind.set(s.kind, merged);
  }
  return [...byKind.values()];
}
