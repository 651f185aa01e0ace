// Which translation cue a source cue shows beneath it: the same ordinal in
// the same clause group (the group's last when it has fewer), else, for a cue
// without a group, the translation starting at exactly its time.

interface Pairable {
  id: string;
  startTime: number;
  clauseGroupId?: string;
}

function byGroup<T extends Pairable>(cues: readonly T[]): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const cue of cues) {
    if (!cue.clauseGroupId) continue;
    const list = groups.get(cue.clauseGroupId);
    if (list) list.push(cue);
    else groups.set(cue.clauseGroupId, [cue]);
  }
  for (const list of groups.values()) list.sort((a, b) => a.startTime - b.startTime);
  return groups;
}

/** Source cue id to its translation cue, for the cues that have one. */
export function pairTranslations<S extends Pairable, T extends Pairable>(
  sourceCues: readonly S[],
  translationCues: readonly T[],
): Map<string, T> {
  const pairs = new Map<string, T>();
  if (translationCues.length === 0) return pairs;
  const translations = byGroup(translationCues);
  const firstAt = new Map<number, T>();
  for (const cue of translationCues) if (!firstAt.has(cue.startTime)) firstAt.set(cue.startTime, cue);
  for (const [groupId, sources] of byGroup(sourceCues)) {
    const group = translations.get(groupId);
    if (!group) continue;
    sources.forEach((cue, ordinal) => pairs.set(cue.id, group[Math.min(ordinal, group.length - 1)]));
  }
  for (const cue of sourceCues) {
    if (cue.clauseGroupId) continue;
    const match = firstAt.get(cue.startTime);
    if (match) pairs.set(cue.id, match);
  }
  return pairs;
}
