// Deleting a folder: its projects go to the root first; the folder goes only
// once all of them moved, so a failed move never hides a project.
import type { FolderManager } from "./folder_manager";
import type { ProjectLibrary } from "./project_library";

export async function deleteFolderWithProjects(
  library: Pick<ProjectLibrary, "getSavedProjects" | "moveProjectsToFolder">,
  folders: Pick<FolderManager, "deleteFolder">,
  folderId: string,
): Promise<boolean> {
  const inside = library
    .getSavedProjects()
    .filter((p) => p.folderId === folderId)
    .map((p) => p.id);
  if (inside.length > 0 && !(await library.moveProjectsToFolder(inside, null))) return false;
  await folders.deleteFolder(folderId);
  return true;
}
