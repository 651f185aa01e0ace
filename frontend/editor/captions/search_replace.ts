// Replacing the search text in source cues, one cue or all listed, committed
// group-first so the clause groups' texts stay in step.
import type { EditorCore } from "../../editor_core/editor_core";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import {
  commitGroupTextEdits,
  GROUP_FIRST_LABELS,
  runGroupFirst,
  type CommitTarget,
  type ConfigFor,
  type GroupEdit,
} from "../group_text";
import type { CueListItem } from "./cue_list";

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/gu, "\\$&");

/** The first case-insensitive occurrence replaced, the replacement taken literally; null when nothing changes. */
export function replaceFirst(content: string, search: string, replacement: string): string | null {
  const needle = search.trim();
  if (!needle) return null;
  const pattern = new RegExp(escapeRegExp(needle), "i");
  if (!pattern.test(content)) return null;
  const next = content.replace(pattern, () => replacement).trim();
  return next === content ? null : next;
}

/** Every occurrence replaced ("$&" in the replacement inserts the match); null when nothing changes. */
export function replaceEvery(content: string, search: string, replacement: string): string | null {
  const needle = search.trim();
  if (!needle) return null;
  const next = content.replace(new RegExp(escapeRegExp(needle), "gi"), replacement).trim();
  return next === content ? null : next;
}

export interface Replacement {
  item: CueListItem;
  content: string;
}

/** The cue "Replace" works on: the first listed that is selected, else the first listed. */
export function replaceTarget(items: CueListItem[], isSelected: (item: CueListItem) => boolean): CueListItem | null {
  return items.find(isSelected) ?? items[0] ?? null;
}

/** One source target per track, or null when a cue lacks a group or its track a mapping. */
export function replaceTargets(
  batch: Replacement[],
  mappings: Pick<SubtitleTrackMapping, "trackId" | "mediaId" | "sourceLanguage">[],
): CommitTarget[] | null {
  const targets = new Map<string, CommitTarget & { groupEdits: Map<string, GroupEdit[]> }>();
  for (const { item, content } of batch) {
    const mapping = mappings.find((m) => m.trackId === item.trackId);
    const group = item.element.clauseGroupId;
    if (!mapping || !group) return null;
    let target = targets.get(item.trackId);
    if (!target) {
      target = {
        kind: "source",
        trackId: item.trackId,
        mediaId: mapping.mediaId,
        language: mapping.sourceLanguage || "auto",
        groupEdits: new Map(),
      };
      targets.set(item.trackId, target);
    }
    const edits = target.groupEdits.get(group) ?? [];
    edits.push({ cueId: item.element.id, content });
    target.groupEdits.set(group, edits);
  }
  return [...targets.values()];
}

/** Commits a batch group-first; a plain update of every cue in one undoable step otherwise. */
export async function commitReplacements(
  core: Pick<EditorCore, "subtitle" | "timeline" | "native">,
  batch: Replacement[],
  mappings: Pick<SubtitleTrackMapping, "trackId" | "mediaId" | "sourceLanguage">[],
  configFor?: ConfigFor,
): Promise<void> {
  if (batch.length === 0) return;
  const fallback = () =>
    core.timeline.updateElements({
      updates: batch.map(({ item, content }) => ({
        trackId: item.trackId,
        elementId: item.element.id,
        updates: { content },
      })),
    });
  const targets = replaceTargets(batch, mappings);
  if (!targets) {
    fallback();
    return;
  }
  await runGroupFirst({
    commit: () => commitGroupTextEdits(core, { targets, configFor }),
    fallback,
    warnLabel: GROUP_FIRST_LABELS.replace,
  });
}
