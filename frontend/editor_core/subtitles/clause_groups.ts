import { newId } from "../ids";
import type { ClauseGroupRecord, TextElement } from "../model";

interface GroupedBlock {
  clauseGroupId?: string;
  startTime: number;
  endTime: number;
  sentenceIndex?: number;
  speakerId?: string;
}

/** Groups items by clause-group id, in the order the ids first appear; items without one are left out. */
export function groupByClauseGroupId<T extends { clauseGroupId?: string }>(items: T[]): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const item of items) {
    if (!item.clauseGroupId) continue;
    const list = groups.get(item.clauseGroupId);
    if (list) list.push(item);
    else groups.set(item.clauseGroupId, [item]);
  }
  return groups;
}

/** Records of the engine's cue blocks, one per clause group. */
export function buildClauseGroupRecords(mediaId: string, blocks: GroupedBlock[]): ClauseGroupRecord[] {
  return [...groupByClauseGroupId(blocks)].map(([id, group]) => {
    const record: ClauseGroupRecord = {
      id,
      mediaId,
      envelope: {
        start: Math.min(...group.map((b) => b.startTime)),
        end: Math.max(...group.map((b) => b.endTime)),
      },
      sentenceIndex: group[0].sentenceIndex ?? 0,
      revision: 0,
    };
    const speaker = group.find((b) => b.speakerId)?.speakerId;
    if (speaker) record.speakerId = speaker;
    return record;
  });
}

export function cueEnvelope(cues: TextElement[]): { start: number; end: number } {
  return {
    start: Math.min(...cues.map((c) => c.startTime)),
    end: Math.max(...cues.map((c) => c.startTime + c.duration)),
  };
}

const ENVELOPE_TOLERANCE_S = 0.001;

export interface ReconcileOutcome {
  records: ClauseGroupRecord[];
  /** Old id to new id, for groups whose envelope moved. */
  rewrites: Map<string, string>;
}

/**
 * New clause-group records for a track's cues against the stored ones: a
 * group that kept its envelope keeps its id; one whose envelope moved gets a
 * new id and starts again at revision 0.
 */
export function reconcileRecords(
  mediaId: string,
  cues: TextElement[],
  existing: ClauseGroupRecord[],
): ReconcileOutcome {
  const byId = new Map(existing.map((r) => [r.id, r]));
  const rewrites = new Map<string, string>();
  const records: ClauseGroupRecord[] = [];
  for (const [id, group] of groupByClauseGroupId(cues)) {
    const envelope = cueEnvelope(group);
    const old = byId.get(id);
    const firstSentence = group[0].sentenceIndex;
    if (!old) {
      records.push({ id, mediaId, envelope, sentenceIndex: firstSentence ?? 0, revision: 0 });
      continue;
    }
    const sentenceIndex = firstSentence ?? old.sentenceIndex ?? 0;
    const kept =
      Math.abs(old.envelope.start - envelope.start) < ENVELOPE_TOLERANCE_S &&
      Math.abs(old.envelope.end - envelope.end) < ENVELOPE_TOLERANCE_S;
    if (kept) {
      records.push({ ...old, envelope, sentenceIndex });
      continue;
    }
    const renewed = newId();
    rewrites.set(id, renewed);
    records.push({ ...old, id: renewed, envelope, sentenceIndex, revision: 0 });
  }
  return { records, rewrites };
}

/** Applies clause-group id rewrites to one media item's dubbing entry. */
export function remapDubbingGroupIds(entry: unknown, rewrites: Map<string, string>): unknown {
  if (!entry || typeof entry !== "object") return entry;
  const map = (id: string) => rewrites.get(id) ?? id;
  const data = entry as { takes?: unknown[]; takeOverrides?: unknown[] };
  const takes = data.takes?.map((t) => {
    const take = t as { id: string; clauseGroupIds?: string[] };
    return { ...take, id: map(take.id), clauseGroupIds: take.clauseGroupIds?.map(map) };
  });
  const takeOverrides = data.takeOverrides?.map((o) => {
    const override = o as { kind: string; clauseGroupIds?: string[]; clauseGroupId?: string };
    if (override.kind === "merge") return { ...override, clauseGroupIds: override.clauseGroupIds?.map(map) };
    if (override.kind === "split" && override.clauseGroupId)
      return { ...override, clauseGroupId: map(override.clauseGroupId) };
    return override;
  });
  return {
    ...data,
    ...(takes ? { takes } : {}),
    ...(takeOverrides ? { takeOverrides } : {}),
  };
}
