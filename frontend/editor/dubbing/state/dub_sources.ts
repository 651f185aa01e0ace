// What dubbing mode works on: the media item with the most clause groups, its
// subtitle tracks, and the text and original of each clause group.
import type { ClauseGroupRecord, TextElement } from "../../../editor_core/model";
import type { SubtitleTrackMapping } from "../../../editor_core/stores/subtitle_jobs";

/** The media item with the most clause groups; on a tie the first met; none without groups. */
export function chooseMedia(clauseGroups: Record<string, readonly ClauseGroupRecord[]> | undefined): string | null {
  let best: string | null = null;
  let most = 0;
  for (const [mediaId, groups] of Object.entries(clauseGroups ?? {}))
    if (groups.length > most) {
      best = mediaId;
      most = groups.length;
    }
  return best;
}

export interface MappingEntry {
  key: string;
  mapping: SubtitleTrackMapping;
}

export interface DubTracks {
  mapping: MappingEntry | null;
  /** Where the voiced text comes from: the translation track, else the source track. */
  textTrackId: string | null;
  sourceTrackId: string | null;
}

export function dubTracks(
  trackMap: Record<string, SubtitleTrackMapping>,
  projectId: string,
  mediaId: string,
): DubTracks {
  const matching = Object.entries(trackMap)
    .filter(([, m]) => m.projectId === projectId && m.mediaId === mediaId)
    .map(([key, mapping]) => ({ key, mapping }));
  const translated = matching.find((m) => m.mapping.translationTrackId);
  return {
    mapping: matching[0] ?? null,
    textTrackId: translated?.mapping.translationTrackId ?? matching[matching.length - 1]?.mapping.trackId ?? null,
    sourceTrackId: matching[0]?.mapping.trackId ?? null,
  };
}

/** A track's cues per clause group, in track order; cues without a group are left out. */
export function cuesByGroup(cues: readonly TextElement[]): Map<string, TextElement[]> {
  const byGroup = new Map<string, TextElement[]>();
  for (const cue of cues) {
    if (!cue.clauseGroupId) continue;
    const list = byGroup.get(cue.clauseGroupId);
    if (list) list.push(cue);
    else byGroup.set(cue.clauseGroupId, [cue]);
  }
  return byGroup;
}

/** The contents of one group's cues in start order. */
export const cueContents = (cues: readonly TextElement[]): string[] =>
  [...cues].sort((a, b) => a.startTime - b.startTime).map((c) => c.content ?? "");

/** A track's cue contents per clause group, in start order; cues without a group are left out. */
export function contentsByGroup(cues: readonly TextElement[]): Map<string, string[]> {
  const out = new Map<string, string[]>();
  for (const [id, list] of cuesByGroup(cues)) out.set(id, cueContents(list));
  return out;
}

const isBlank = (text: string | null | undefined): boolean => !text || text.trim() === "";

/** The stored text when it is not blank, else the native join of the cues (asked only then), else their plain join. */
function textOf(
  stored: string | null | undefined,
  cues: readonly string[],
  joined: (texts: readonly string[]) => string | null,
): string {
  if (!isBlank(stored)) return stored as string;
  const native = cues.length > 0 ? joined(cues) : null;
  if (!isBlank(native)) return native as string;
  const plain = cues.join(" ");
  return isBlank(plain) ? "" : plain;
}

/** A group's text and original; `joined` gives the native join of some texts once it is known, else null. */
export function groupTexts(args: {
  group: ClauseGroupRecord;
  language: string | null | undefined;
  textCues: readonly string[];
  sourceCues: readonly string[];
  joined(texts: readonly string[]): string | null;
}): { text: string; original: string } {
  const { group, language, textCues, sourceCues, joined } = args;
  return {
    text: textOf(language ? group.translatedTextByLang?.[language] : undefined, textCues, joined),
    original: textOf(group.sourceText, sourceCues, joined),
  };
}

/** A take's text from its groups' texts: the native join once known, one space until then or after a failure. */
export function joinTakeText(parts: readonly string[], joined: (texts: readonly string[]) => string | null): string {
  const nonEmpty = parts.filter((p) => p !== "");
  if (nonEmpty.length <= 1) return nonEmpty[0] ?? "";
  const native = joined(nonEmpty);
  return native && native.trim() !== "" ? native : nonEmpty.join(" ");
}
