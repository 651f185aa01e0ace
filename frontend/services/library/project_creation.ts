// "Create new project": one project per file, marked queued, then handed to
// the background queue.
import type { Project } from "../storage/project_types";
import type { CreationJob } from "./creation_queue";
import { projectNameFromFileName } from "./media_kind";
import type { ProjectStatusStore } from "./project_status_store";
import { messageOf } from "../../editor_core/error_text";

export interface ProjectCreationDeps {
  makeProject(name: string, sourceLanguage: string, folderId: string | null): Promise<Project>;
  statuses: ProjectStatusStore;
  /** Registers the translation to run once the transcription is in. */
  setPendingTranslation(projectId: string, language: string): void;
  reloadLibrary(): Promise<void>;
  enqueue(jobs: CreationJob[]): void;
  toast(title: string, description?: string): void;
}

/**
 * Answers the first new project's id, or null. Projects made before a
 * failure are still queued, so none stays empty for ever.
 */
export async function createProjectsFromFiles(
  deps: ProjectCreationDeps,
  files: File[],
  sourceLanguage: string | undefined,
  translationLanguage: string | null,
  folderId: string | null,
): Promise<string | null> {
  if (files.length === 0) {
    deps.toast("Please select at least one file");
    return null;
  }
  const language = sourceLanguage ?? "auto";
  const jobs: CreationJob[] = [];
  let failure: unknown = null;
  for (const file of files) {
    try {
      const project = await deps.makeProject(projectNameFromFileName(file.name), language, folderId);
      jobs.push({ projectId: project.metadata.id, file, sourceLanguage: language });
    } catch (error) {
      failure = error;
      break;
    }
  }
  const ids = jobs.map((j) => j.projectId);
  if (ids.length > 0) {
    deps.statuses.getState().addProjects(ids);
    if (translationLanguage) for (const id of ids) deps.setPendingTranslation(id, translationLanguage);
    try {
      await deps.reloadLibrary();
    } catch (error) {
      failure ??= error;
    }
    deps.enqueue(jobs);
  }
  if (failure !== null) {
    deps.toast("Failed to create project", messageOf(failure) || "Please try again");
    return null;
  }
  return ids[0] ?? null;
}
