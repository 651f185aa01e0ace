// The take list kept up to date across derivations: what a full derivation
// (buildDesiredTakes, then reconcileTakes) gives, redone only where its inputs
// moved. A text edit changes a group's revision, not its span or speaker, so
// the desired takes stay; a stored take that did not change keeps its object.
import { buildDesiredTakes } from "./take_derivation";
import { reconcileTakes, takeMatchKey } from "./take_matching";
import type { DesiredTake, DubTake, TakeGroup, TakeOverride } from "./types";

/** Whether two group lists derive the same takes: same ids, spans and speakers in the same order. */
function sameShape(a: readonly TakeGroup[], b: readonly TakeGroup[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x === y) continue;
    if (
      x.id !== y.id ||
      x.envelope.start !== y.envelope.start ||
      x.envelope.end !== y.envelope.end ||
      (x.speakerId ?? null) !== (y.speakerId ?? null)
    )
      return false;
  }
  return true;
}

const sameIds = (a: readonly string[] | undefined, b: readonly string[]) =>
  !!a && a.length === b.length && a.every((id, i) => id === b[i]);

interface Reconciled {
  match: DubTake | undefined;
  take: DubTake;
}

export class TakeUpkeep {
  private groups: readonly TakeGroup[] = [];
  private overridesKey = "";
  private desired: DesiredTake[] | null = null;
  private readonly keys = new WeakMap<DubTake | DesiredTake, string>();
  private reconciled = new Map<DesiredTake, Reconciled>();

  /** The take list a full derivation gives, taking unchanged stored takes as they are. */
  derive(args: {
    groups: readonly TakeGroup[];
    overrides?: readonly TakeOverride[];
    persisted: readonly DubTake[];
    groupsById: ReadonlyMap<string, TakeGroup>;
  }): DubTake[] {
    const overridesKey = JSON.stringify(args.overrides ?? []);
    if (!this.desired || overridesKey !== this.overridesKey || !sameShape(this.groups, args.groups)) {
      this.desired = buildDesiredTakes({ groups: args.groups, overrides: args.overrides });
      this.reconciled = new Map();
    }
    this.groups = args.groups;
    this.overridesKey = overridesKey;

    const stored = new Map<string, DubTake>();
    for (const take of args.persisted) {
      const key = this.keyOf(take);
      if (!stored.has(key)) stored.set(key, take);
    }
    const next = new Map<DesiredTake, Reconciled>();
    const takes = this.desired.map((d) => {
      const match = stored.get(this.keyOf(d));
      const last = this.reconciled.get(d);
      const take = last && last.match === match ? last.take : this.reconcileOne(d, match, args.groupsById);
      next.set(d, { match, take });
      return take;
    });
    this.reconciled = next;
    return takes;
  }

  private keyOf(take: DubTake | DesiredTake): string {
    let key = this.keys.get(take);
    if (key === undefined) {
      key = takeMatchKey(take.clauseGroupIds ?? []);
      this.keys.set(take, key);
    }
    return key;
  }

  /** One take as reconcileTakes makes it; the stored take itself when reconciling changes nothing in it. */
  private reconcileOne(d: DesiredTake, match: DubTake | undefined, groupsById: ReadonlyMap<string, TakeGroup>) {
    const [take] = reconcileTakes({ desired: [d], persisted: match ? [match] : [], groupsById });
    const unchanged =
      match &&
      match.id === take.id &&
      match.targetDurationMs === take.targetDurationMs &&
      sameIds(match.clauseGroupIds, take.clauseGroupIds);
    return unchanged ? match : take;
  }
}

/** Whether a derived take list is the stored one, take for take. */
export function sameTakeList(derived: readonly DubTake[], stored: readonly DubTake[]): boolean {
  return derived.length === stored.length && derived.every((take, i) => take === stored[i]);
}
