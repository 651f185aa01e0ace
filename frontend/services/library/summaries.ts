// Library list upkeep: a saved project's summary replaces its entry in place,
// or goes first when the list has none.
import type { Project, ProjectSummary } from "../storage/project_types";

export function summaryOf(project: Pick<Project, "metadata">): ProjectSummary {
  const m = project.metadata;
  return {
    id: m.id,
    name: m.name,
    hasThumbnail: Boolean(m.thumbnail),
    folderId: m.folderId ?? null,
    duration: m.duration,
    createdAt: m.createdAt,
    updatedAt: m.updatedAt,
  };
}

export function upsertSummary(list: ProjectSummary[], summary: ProjectSummary): ProjectSummary[] {
  const at = list.findIndex((s) => s.id === summary.id);
  if (at < 0) return [summary, ...list];
  const next = [...list];
  next[at] = summary;
  return next;
}
