// Each clause group's text and original kept across derivations: a group is
// read again only when its record, its cues or the language moved, or while a
// join it needs is still out.
import type { ClauseGroupRecord, TextElement } from "../../../editor_core/model";
import { cueContents, groupTexts } from "./dub_sources";
import { readingJoins, type JoinCache } from "./join_cache";

export interface GroupTextsOf {
  text: string;
  original: string;
}

interface Entry {
  group: ClauseGroupRecord;
  language: string | null | undefined;
  textCues: readonly TextElement[];
  sourceCues: readonly TextElement[];
  texts: GroupTextsOf;
  /** The joins the texts were read from, kept while the entry is. */
  joinKeys: string[];
  waiting: boolean;
}

const NO_CUES: readonly TextElement[] = [];
const sameCues = (a: readonly TextElement[], b: readonly TextElement[]) =>
  a.length === b.length && a.every((cue, i) => cue === b[i]);

export class GroupTextCache {
  private entries = new Map<string, Entry>();

  constructor(private readonly joins: JoinCache) {}

  /** The texts of each group; the cue maps hold each track's cues per group. */
  update(args: {
    groups: readonly ClauseGroupRecord[];
    language: string | null | undefined;
    textCues: ReadonlyMap<string, readonly TextElement[]>;
    sourceCues: ReadonlyMap<string, readonly TextElement[]>;
  }): Map<string, GroupTextsOf> {
    const entries = new Map<string, Entry>();
    const texts = new Map<string, GroupTextsOf>();
    for (const group of args.groups) {
      const textCues = args.textCues.get(group.id) ?? NO_CUES;
      const sourceCues = args.sourceCues.get(group.id) ?? NO_CUES;
      let entry = this.entries.get(group.id);
      const kept =
        entry &&
        !entry.waiting &&
        entry.group === group &&
        entry.language === args.language &&
        sameCues(entry.textCues, textCues) &&
        sameCues(entry.sourceCues, sourceCues);
      if (kept && entry) for (const key of entry.joinKeys) this.joins.keep(key);
      else entry = this.read(group, args.language, textCues, sourceCues);
      entries.set(group.id, entry);
      texts.set(group.id, entry.texts);
    }
    this.entries = entries;
    return texts;
  }

  private read(
    group: ClauseGroupRecord,
    language: string | null | undefined,
    textCues: readonly TextElement[],
    sourceCues: readonly TextElement[],
  ): Entry {
    const reading = readingJoins(this.joins);
    const texts = groupTexts({
      group,
      language,
      textCues: cueContents(textCues),
      sourceCues: cueContents(sourceCues),
      joined: reading.joined,
    });
    return { group, language, textCues, sourceCues, texts, joinKeys: reading.keys, waiting: reading.waiting() };
  }
}
