// Stored takes matched to derived ones by their clause groups, whatever the
// order the ids are stored in.
import type { DesiredTake, DubTake, TakeGroup } from "./types";

/** Matching key: the clause-group ids sorted as strings. */
export const takeMatchKey = (clauseGroupIds: readonly string[]) => [...clauseGroupIds].sort().join("|");

/** Membership as a request remembers it: the ids in take order. */
export const membershipKey = (clauseGroupIds: readonly string[]) => clauseGroupIds.join("|");

/** Earliest envelope start and latest envelope end of the groups that exist; null for none. */
export function takeSpan(
  clauseGroupIds: readonly string[],
  groupsById: ReadonlyMap<string, TakeGroup>,
): { start: number; end: number } | null {
  let span: { start: number; end: number } | null = null;
  for (const id of clauseGroupIds) {
    const g = groupsById.get(id);
    if (!g) continue;
    span = span
      ? { start: Math.min(span.start, g.envelope.start), end: Math.max(span.end, g.envelope.end) }
      : { ...g.envelope };
  }
  return span;
}

/** The take list: stored takes kept where their groups match, new idle takes elsewhere. */
export function reconcileTakes(args: {
  desired: readonly DesiredTake[];
  persisted: readonly DubTake[];
  groupsById: ReadonlyMap<string, TakeGroup>;
}): DubTake[] {
  const stored = new Map<string, DubTake>();
  for (const take of args.persisted) {
    const key = takeMatchKey(take.clauseGroupIds ?? []);
    if (!stored.has(key)) stored.set(key, take);
  }
  return args.desired.map((d) => {
    const span = takeSpan(d.clauseGroupIds, args.groupsById);
    const targetDurationMs = span ? (span.end - span.start) * 1000 : 0;
    const fields = { id: d.clauseGroupIds[0], clauseGroupIds: [...d.clauseGroupIds], targetDurationMs };
    const match = stored.get(takeMatchKey(d.clauseGroupIds));
    return match ? { ...match, ...fields } : { ...fields, origin: d.origin, status: "idle" };
  });
}
