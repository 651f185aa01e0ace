// Group-first text commits: edits of cues projected onto their clause groups,
// the groups' records updated, all in one undoable step.
import type { EditorCore } from "../../editor_core/editor_core";
import type { ClauseGroupRecord, TextElement } from "../../editor_core/model";
import type { SegmentationConfig } from "../../editor_core/stores/subtitle_segmentation";
import { applyProjectionPlan, nativeTextAdapter, planGroupTextProjection, type TextAdapter } from "./projection";

export type GroupTextKind = "source" | "translation";

export interface GroupEdit {
  cueId: string;
  content: string;
}

/** Clause-group id to its edits, applied in insertion order. */
export type GroupEdits = ReadonlyMap<string, GroupEdit[]> | Readonly<Record<string, GroupEdit[]>>;

export interface CommitTarget {
  kind: GroupTextKind;
  mediaId: string;
  /** The track's source language ("auto" when none is set) or its translation language. */
  language: string;
  trackId: string;
  groupEdits: GroupEdits;
}

export interface CommitResult {
  status: "committed" | "noop" | "skipped";
  textChanged: boolean;
}

export interface CueRestore {
  cueId: string;
  content: string;
}

/** What a commit reads and writes: the subtitle cues and records, the command to commit, the native text. */
export type GroupTextEditor = Pick<EditorCore, "subtitle" | "timeline" | "native">;

/** The segmentation configuration of a language; without one the native defaults apply. */
export type ConfigFor = (language: string) => SegmentationConfig | null;

export const COMMIT_ATTEMPTS = 3;

const entriesOf = (edits: GroupEdits): [string, GroupEdit[]][] =>
  edits instanceof Map ? [...edits.entries()] : Object.entries(edits as Record<string, GroupEdit[]>);

const isBlank = (text: string) => text.trim() === "";

export interface BuiltGroupCommit {
  nextRecords: ClauseGroupRecord[];
  nextTrackCues: TextElement[];
  changedGroupIds: string[];
  skippedGroupIds: string[];
  cuesChanged: boolean;
}

/** The record with its text for `kind` set to `text`, or null when that changes nothing. */
function updatedRecord(
  record: ClauseGroupRecord,
  kind: GroupTextKind,
  language: string,
  text: string,
): ClauseGroupRecord | null {
  if (kind === "source") {
    if (text === (record.sourceText ?? "")) return null;
    return { ...record, sourceText: text, revision: record.revision + 1 };
  }
  const byLang = record.translatedTextByLang ?? {};
  const old = byLang[language] ?? "";
  if (!isBlank(text) && text !== old)
    return { ...record, translatedTextByLang: { ...byLang, [language]: text }, revision: record.revision + 1 };
  if (isBlank(text) && old !== "") {
    const { [language]: _removed, ...rest } = byLang;
    return { ...record, translatedTextByLang: rest, revision: record.revision + 1 };
  }
  return null;
}

/** Computes a track's group commit; changes nothing. */
export async function buildGroupTextCommit(args: {
  kind: GroupTextKind;
  language: string;
  trackCues: TextElement[];
  records: ClauseGroupRecord[];
  groupEdits: GroupEdits;
  native: TextAdapter;
  config?: SegmentationConfig | null;
}): Promise<BuiltGroupCommit> {
  const { kind, trackCues, records, native } = args;
  const config = args.config ?? null;
  const entries = entriesOf(args.groupEdits);
  const planned = await Promise.all(
    entries.map(async ([groupId, edits]) => {
      const cues = trackCues.filter((c) => c.clauseGroupId === groupId);
      const record = records.find((r) => r.id === groupId);
      const positions = edits.map((e) => cues.findIndex((c) => c.id === e.cueId));
      if (cues.length === 0 || !record || positions.some((i) => i < 0)) return null;
      const contents = cues.map((c) => c.content ?? "");
      edits.forEach((e, k) => (contents[positions[k]] = e.content));
      const plan = await planGroupTextProjection({
        groupCues: cues,
        config,
        native,
        userBoundaries: { contents, changedIndexes: [...new Set(positions)] },
        preserveCueCount: kind === "translation",
      });
      return { cues, record, plan };
    }),
  );
  const nextRecords = [...records];
  const changedGroupIds: string[] = [];
  const skippedGroupIds: string[] = [];
  const replaced = new Set<string>();
  const newCues: TextElement[] = [];
  let cuesChanged = false;
  entries.forEach(([groupId], i) => {
    const item = planned[i];
    if (!item) {
      skippedGroupIds.push(groupId);
      return;
    }
    const next = applyProjectionPlan(item.cues, item.plan);
    if (item.plan.kind === "reflow" || next.some((c, k) => c !== item.cues[k])) cuesChanged = true;
    replaced.add(groupId);
    newCues.push(...next);
    const record = updatedRecord(item.record, kind, args.language, item.plan.normalizedText);
    if (!record) return;
    nextRecords[nextRecords.findIndex((r) => r.id === groupId)] = record;
    changedGroupIds.push(groupId);
  });
  const kept = trackCues.filter((c) => !c.clauseGroupId || !replaced.has(c.clauseGroupId));
  const nextTrackCues = [...kept, ...newCues].sort((a, b) => a.startTime - b.startTime);
  return { nextRecords, nextTrackCues, changedGroupIds, skippedGroupIds, cuesChanged };
}

/** The one entry that changes state: plans every target, then commits them as one undoable step. */
export async function commitGroupTextEdits(
  editor: GroupTextEditor,
  args: { targets: CommitTarget[]; preCommitRestore?: CueRestore; native?: TextAdapter; configFor?: ConfigFor },
): Promise<CommitResult> {
  const native = args.native ?? nativeTextAdapter(editor.native);
  for (let attempt = 1; ; attempt++) {
    const version = editor.subtitle.getVersion();
    const recordsByMedia = new Map<string, ClauseGroupRecord[]>();
    const replacements: { trackId: string; elements: TextElement[] }[] = [];
    let anyRecordChanged = false;
    for (const target of args.targets) {
      const records = recordsByMedia.get(target.mediaId) ?? editor.subtitle.getClauseGroupsForMedia(target.mediaId);
      const built = await buildGroupTextCommit({
        kind: target.kind,
        language: target.language,
        trackCues: editor.subtitle.getCuesForTrack(target.trackId),
        records,
        groupEdits: target.groupEdits,
        native,
        config: args.configFor?.(target.language) ?? null,
      });
      if (built.skippedGroupIds.length > 0) return { status: "skipped", textChanged: false };
      if (built.changedGroupIds.length > 0) {
        recordsByMedia.set(target.mediaId, built.nextRecords);
        anyRecordChanged = true;
      }
      if (built.changedGroupIds.length > 0 || built.cuesChanged)
        replacements.push({ trackId: target.trackId, elements: built.nextTrackCues });
    }
    if (!anyRecordChanged && replacements.length === 0) return { status: "noop", textChanged: false };
    if (editor.subtitle.getVersion() !== version) {
      if (attempt < COMMIT_ATTEMPTS) continue;
      console.warn("[subtitle] group text commit raced with concurrent edits; committing last-write-wins");
    }
    editor.timeline.commitGroupText({
      recordsByMedia: [...recordsByMedia].map(([mediaId, records]) => ({ mediaId, records })),
      replacements,
      preCommitRestore: args.preCommitRestore,
    });
    return { status: "committed", textChanged: anyRecordChanged };
  }
}

/** `commitGroupTextEdits` for the edits of one clause group. */
export function commitSingleGroupEdit(
  editor: GroupTextEditor,
  args: {
    kind: GroupTextKind;
    mediaId: string;
    language: string;
    trackId: string;
    clauseGroupId: string;
    edits: GroupEdit[];
    preCommitRestore?: CueRestore;
    native?: TextAdapter;
    configFor?: ConfigFor;
  },
): Promise<CommitResult> {
  const { kind, mediaId, language, trackId, clauseGroupId, edits } = args;
  return commitGroupTextEdits(editor, {
    targets: [{ kind, mediaId, language, trackId, groupEdits: new Map([[clauseGroupId, edits]]) }],
    preCommitRestore: args.preCommitRestore,
    native: args.native,
    configFor: args.configFor,
  });
}

export const GROUP_FIRST_LABELS = {
  source: "[subtitle] group-first source commit failed; falling back",
  translation: "[subtitle] group-first translation commit failed; falling back",
  replace: "[subtitle] group-first replace failed; falling back",
} as const;

/** Tries the group commit; a skipped group or a failure runs the plain per-cue fallback. */
export async function runGroupFirst(args: {
  commit: () => Promise<CommitResult>;
  fallback: () => void | Promise<void>;
  warnLabel: string;
}): Promise<void> {
  let result: CommitResult;
  try {
    result = await args.commit();
  } catch (error) {
    console.warn(args.warnLabel, error);
    await args.fallback();
    return;
  }
  if (result.status === "skipped") await args.fallback();
}
