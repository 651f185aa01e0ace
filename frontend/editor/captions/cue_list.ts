// The caption list's items: every cue of the listed tracks in time order,
// numbered as one list, each with its translation cue.
import type { TextElement } from "../../editor_core/model";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { pairTranslations } from "./pairing";

export interface CueListItem {
  /** 1-based position in the whole list. */
  index: number;
  element: TextElement;
  trackId: string;
  translationTrackId?: string;
  translationElement?: TextElement;
}

type Mapping = Pick<SubtitleTrackMapping, "trackId" | "translationTrackId">;

/** Text tracks that are not a mapping's translation track, in track order. */
export function listedTrackIds(textTrackIds: readonly string[], mappings: readonly Mapping[]): string[] {
  const translations = new Set(mappings.flatMap((m) => (m.translationTrackId ? [m.translationTrackId] : [])));
  return textTrackIds.filter((id) => !translations.has(id));
}

interface Listing {
  /** Listed track id to its place in track order. */
  rank: Map<string, number>;
  /** Listed track id to its translation track, when that track is present. */
  translationOf: Map<string, string>;
}

function listing(textTrackIds: readonly string[], mappings: readonly Mapping[]): Listing {
  const present = new Set(textTrackIds);
  const rank = new Map<string, number>();
  const translationOf = new Map<string, string>();
  for (const trackId of listedTrackIds(textTrackIds, mappings)) {
    rank.set(trackId, rank.size);
    const mapped = mappings.find((m) => m.trackId === trackId)?.translationTrackId;
    if (mapped && present.has(mapped)) translationOf.set(trackId, mapped);
  }
  return { rank, translationOf };
}

/** List order: by start, then by track order, then as the manager orders a track's cues. */
function itemOrder(rank: Map<string, number>) {
  return (a: Omit<CueListItem, "index">, b: Omit<CueListItem, "index">) =>
    a.element.startTime - b.element.startTime ||
    (rank.get(a.trackId) ?? 0) - (rank.get(b.trackId) ?? 0) ||
    a.element.id.localeCompare(b.element.id);
}

export function assembleCueList(
  textTrackIds: readonly string[],
  mappings: readonly Mapping[],
  cuesOf: (trackId: string) => TextElement[],
): CueListItem[] {
  const { rank, translationOf } = listing(textTrackIds, mappings);
  const rows: Omit<CueListItem, "index">[] = [];
  for (const trackId of rank.keys()) {
    const translationTrackId = translationOf.get(trackId);
    const cues = cuesOf(trackId);
    const pairs = translationTrackId ? pairTranslations(cues, cuesOf(translationTrackId)) : new Map();
    for (const element of cues)
      rows.push({ element, trackId, translationTrackId, translationElement: pairs.get(element.id) });
  }
  rows.sort(itemOrder(rank));
  return rows.map((row, i) => ({ ...row, index: i + 1 }));
}

interface Repairing {
  pairs: Map<string, TextElement>;
  /** The source cues whose pair was worked out again; null for all of them. */
  repaired: Set<string> | null;
}

/**
 * Pairs of the source cues a timing change can re-pair: those in a clause
 * group of a changed cue and those without a group at a changed cue's old or
 * new start. Pairing reads only a cue's group or its start, so the others
 * keep theirs.
 */
function repair(
  sources: TextElement[],
  translations: TextElement[],
  changed: ReadonlySet<string>,
  before: ReadonlyMap<string, TextElement>,
  cueOf: (id: string) => TextElement | null,
): Repairing {
  const groups = new Set<string>();
  const starts = new Set<number>();
  for (const id of changed)
    for (const cue of [before.get(id), cueOf(id)]) {
      if (!cue) continue;
      if (cue.clauseGroupId) groups.add(cue.clauseGroupId);
      starts.add(cue.startTime);
    }
  const inGroup = (cue: TextElement) => !!cue.clauseGroupId && groups.has(cue.clauseGroupId);
  const some = sources.filter((c) => (c.clauseGroupId ? groups.has(c.clauseGroupId) : starts.has(c.startTime)));
  const theirs = translations.filter((c) => inGroup(c) || starts.has(c.startTime));
  return { pairs: pairTranslations(some, theirs), repaired: new Set(some.map((c) => c.id)) };
}

/**
 * The items after a timing change of the given tracks (cues moved or
 * resized, none added or removed): the changed cues re-read, the cues they
 * can re-pair re-paired (every cue of those tracks without `changedCueIds`),
 * moved where their new start puts them and renumbered. Items that did not
 * change stay the same objects. Null when a listed cue is gone (the list
 * must be assembled again).
 */
export function retimeCueList(
  items: CueListItem[],
  changedTrackIds: readonly string[],
  textTrackIds: readonly string[],
  mappings: readonly Mapping[],
  cuesOf: (trackId: string) => TextElement[],
  cueOf: (id: string) => TextElement | null,
  changedCueIds?: readonly string[],
): CueListItem[] | null {
  const { rank, translationOf } = listing(textTrackIds, mappings);
  const changed = new Set(changedTrackIds);
  // A listed track is re-read when it or its translation track changed.
  const touched = [...rank.keys()].filter((id) => changed.has(id) || changed.has(translationOf.get(id) ?? ""));
  if (touched.length === 0) return items;
  const cueIds = changedCueIds ? new Set(changedCueIds) : null;
  // The changed cues as the list holds them now, for their old group and start.
  const before = new Map<string, TextElement>();
  if (cueIds)
    for (const item of items)
      for (const cue of [item.element, item.translationElement]) if (cue && cueIds.has(cue.id)) before.set(cue.id, cue);
  const pairing = new Map<string, Repairing>();
  for (const trackId of touched) {
    const translationTrackId = translationOf.get(trackId);
    if (!translationTrackId) continue;
    const sources = cuesOf(trackId);
    const translations = cuesOf(translationTrackId);
    pairing.set(
      trackId,
      cueIds
        ? repair(sources, translations, cueIds, before, cueOf)
        : { pairs: pairTranslations(sources, translations), repaired: null },
    );
  }
  let gone = false;
  let renewed = false;
  const next = items.map((item) => {
    const paired = pairing.get(item.trackId);
    if (!paired && !changed.has(item.trackId)) return item;
    const id = item.element.id;
    const repaired = !!paired && (!paired.repaired || paired.repaired.has(id));
    if (cueIds && !cueIds.has(id) && !repaired) return item;
    const element = cueOf(id);
    if (!element) {
      gone = true;
      return item;
    }
    const translationElement = repaired ? paired.pairs.get(id) : item.translationElement;
    if (element === item.element && translationElement === item.translationElement) return item;
    renewed = true;
    return { ...item, element, translationElement };
  });
  if (gone) return null;
  if (!renewed) return items;
  const order = itemOrder(rank);
  if (next.every((item, i) => i === 0 || order(next[i - 1], item) <= 0)) return next;
  next.sort(order);
  return next.map((item, i) => (item.index === i + 1 ? item : { ...item, index: i + 1 }));
}

/** Each cue version's content in lower case: a search key lowers no text it lowered before. */
const lowered = new WeakMap<TextElement, string>();

function lowerContent(cue: TextElement): string {
  let text = lowered.get(cue);
  if (text === undefined) lowered.set(cue, (text = (cue.content ?? "").toLowerCase()));
  return text;
}

/** Each items array's contents in lower case, in item order. */
const loweredLists = new WeakMap<CueListItem[], string[]>();

/**
 * The items' contents in lower case, made once per items array: a search over all of them (its first
 * key, or one that does not add to the last text) then only compares strings. The list makes it when
 * the search field takes the focus, so the first key finds it ready.
 */
export function loweredTexts(items: CueListItem[]): string[] {
  let texts = loweredLists.get(items);
  if (!texts) loweredLists.set(items, (texts = items.map((item) => lowerContent(item.element))));
  return texts;
}

/** One search's result: the items searched, the search text and the items it listed. */
export interface CueListing {
  items: CueListItem[];
  search: string;
  listed: CueListItem[];
}

/**
 * Items whose content contains the search text as typed, ignoring case; all for a blank search. Given
 * the `last` search over the same items, a text that contains its text searches only what it listed
 * (every match of the longer text contains the shorter): a typed search key goes through fewer cues.
 */
export function filterCueList(items: CueListItem[], search: string, last?: CueListing): CueListItem[] {
  if (!search.trim()) return items;
  const needle = search.toLowerCase();
  const narrows = !!last && last.items === items && !!last.search.trim() && needle.includes(last.search.toLowerCase());
  if (narrows) return last.listed.filter((item) => lowerContent(item.element).includes(needle));
  const texts = loweredTexts(items);
  return items.filter((_, i) => texts[i].includes(needle));
}

/** The items with the given cues re-read (a content edit): the others stay the same objects. */
export function refreshItems(
  items: CueListItem[],
  cueIds: readonly string[],
  cueOf: (id: string) => TextElement | null,
): CueListItem[] {
  const ids = new Set(cueIds);
  let changed = false;
  const next = items.map((item) => {
    const translationId = item.translationElement?.id;
    if (!ids.has(item.element.id) && !(translationId && ids.has(translationId))) return item;
    changed = true;
    return {
      ...item,
      element: cueOf(item.element.id) ?? item.element,
      translationElement: translationId ? (cueOf(translationId) ?? item.translationElement) : undefined,
    };
  });
  return changed ? next : items;
}

/** Whether the items hold exactly these cue ids, in this order. */
export function sameIds(ids: readonly string[], items: readonly CueListItem[]): boolean {
  if (ids.length !== items.length) return false;
  for (let i = 0; i < ids.length; i++) if (ids[i] !== items[i].element.id) return false;
  return true;
}
