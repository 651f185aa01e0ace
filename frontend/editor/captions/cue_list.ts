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

export function assembleCueList(
  textTrackIds: readonly string[],
  mappings: readonly Mapping[],
  cuesOf: (trackId: string) => TextElement[],
): CueListItem[] {
  const present = new Set(textTrackIds);
  const rows: Omit<CueListItem, "index">[] = [];
  for (const trackId of listedTrackIds(textTrackIds, mappings)) {
    const mapped = mappings.find((m) => m.trackId === trackId)?.translationTrackId;
    const translationTrackId = mapped && present.has(mapped) ? mapped : undefined;
    const cues = cuesOf(trackId);
    const pairs = translationTrackId ? pairTranslations(cues, cuesOf(translationTrackId)) : new Map();
    for (const element of cues)
      rows.push({ element, trackId, translationTrackId, translationElement: pairs.get(element.id) });
  }
  rows.sort((a, b) => a.element.startTime - b.element.startTime);
  return rows.map((row, i) => ({ ...row, index: i + 1 }));
}

/** Items whose content contains the search text as typed, ignoring case; all for a blank search. */
export function filterCueList(items: CueListItem[], search: string): CueListItem[] {
  if (!search.trim()) return items;
  const needle = search.toLowerCase();
  return items.filter((item) => (item.element.content ?? "").toLowerCase().includes(needle));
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
