// Where each take with audio lands on the timeline: the dub mix and the
// preview's dub clips are both built from this placement.
import type { DubExportSegment } from "../../platform/commands";
import type { ClauseGroupMap } from "../model";
import { readMediaData } from "./dubbing_manager";
import type { DubTake } from "./types";

export interface PlacedTake {
  mediaId: string;
  take: DubTake;
  /** The earliest envelope start of the take's clause groups that still exist. */
  startSec: number;
  audioPath: string;
}

const hasAudio = (take: DubTake): take is DubTake & { audioArtifactPath: string } =>
  (take.status === "ready" || take.status === "stale") &&
  typeof take.audioArtifactPath === "string" &&
  take.audioArtifactPath !== "";

/**
 * The takes of every media entry, in stored order, that have audio and at
 * least one clause group left; a take's missing groups are passed over.
 */
export function placedTakes(dubbingData: Record<string, unknown> | undefined, clauseGroups: ClauseGroupMap) {
  const placed: PlacedTake[] = [];
  for (const [mediaId, entry] of Object.entries(dubbingData ?? {})) {
    const takes = readMediaData(entry).takes.filter(hasAudio);
    if (takes.length === 0) continue;
    const starts = new Map((clauseGroups[mediaId] ?? []).map((g) => [g.id, g.envelope.start]));
    for (const take of takes) {
      let startSec = Infinity;
      for (const id of take.clauseGroupIds ?? []) {
        const start = starts.get(id);
        if (start !== undefined && start < startSec) startSec = start;
      }
      if (startSec !== Infinity) placed.push({ mediaId, take, startSec, audioPath: take.audioArtifactPath });
    }
  }
  return placed;
}

export function mixSegments(placed: readonly PlacedTake[]): DubExportSegment[] {
  return placed.map((p) => ({ audioPath: p.audioPath, startMs: Math.round(p.startSec * 1000) }));
}

/** Takes marked stale over all media entries, with audio or not. */
export function staleTakeCount(dubbingData: Record<string, unknown> | undefined): number {
  return Object.values(dubbingData ?? {}).reduce<number>(
    (count, entry) => count + readMediaData(entry).takes.filter((t) => t.status === "stale").length,
    0,
  );
}
