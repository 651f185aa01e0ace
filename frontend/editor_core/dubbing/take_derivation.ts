// Takes derived from one media item's clause groups and the user's merge and
// split decisions.
import type { DesiredTake, TakeGroup, TakeOverride } from "./types";

const SHORT_GROUP_S = 1.0;
const JOIN_GAP_S = 0.8;
// Times are sums of binary fractions: 1.7 - 0.9 must count as 0.8, not just below it.
const EPSILON_S = 1e-6;

const lasts = (g: TakeGroup) => g.envelope.end - g.envelope.start;
const isShort = (g: TakeGroup) => lasts(g) < SHORT_GROUP_S - EPSILON_S;

function joinsTake(last: TakeGroup, group: TakeGroup): boolean {
  if ((last.speakerId ?? null) !== (group.speakerId ?? null)) return false;
  if (!isShort(last) && !isShort(group)) return false;
  return group.envelope.start - last.envelope.end < JOIN_GAP_S - EPSILON_S;
}

const byStart = (a: TakeGroup, b: TakeGroup) => a.envelope.start - b.envelope.start;

/** The takes of a media item: auto takes from gaps and speakers, then splits, then merges. */
export function buildDesiredTakes(args: {
  groups: readonly TakeGroup[];
  overrides?: readonly TakeOverride[];
}): DesiredTake[] {
  const groups = [...args.groups].sort(byStart);
  const byId = new Map(groups.map((g) => [g.id, g]));
  let takes: { groups: TakeGroup[]; origin: DesiredTake["origin"] }[] = [];
  for (const group of groups) {
    const current = takes[takes.length - 1];
    const last = current?.groups[current.groups.length - 1];
    if (last && joinsTake(last, group)) current.groups.push(group);
    else takes.push({ groups: [group], origin: "auto" });
  }

  const overrides = args.overrides ?? [];
  for (const o of overrides) {
    if (o.kind !== "split" || !byId.has(o.clauseGroupId)) continue;
    const at = takes.findIndex((t) => t.groups.some((g) => g.id === o.clauseGroupId));
    if (at < 0 || takes[at].groups.length < 2) continue;
    const members = takes[at].groups;
    const k = members.findIndex((g) => g.id === o.clauseGroupId);
    const pieces = [members.slice(0, k), [members[k]], members.slice(k + 1)]
      .filter((p) => p.length > 0)
      .map((p) => ({ groups: p, origin: "auto" as const }));
    takes.splice(at, 1, ...pieces);
  }

  for (const o of overrides) {
    if (o.kind !== "merge") continue;
    const ids = new Set(o.clauseGroupIds.filter((id) => byId.has(id)));
    if (ids.size < 2) continue;
    const hit = takes.filter((t) => t.groups.some((g) => ids.has(g.id)));
    if (hit.length === 0) continue;
    takes = takes.filter((t) => !hit.includes(t));
    takes.push({ groups: hit.flatMap((t) => t.groups).sort(byStart), origin: "manual" });
  }

  return takes
    .sort((a, b) => byStart(a.groups[0], b.groups[0]))
    .map((t) => ({ clauseGroupIds: t.groups.map((g) => g.id), origin: t.origin }));
}
