// Projects still being set up: "queued" once made, "uploading" while a worker has them.
import { createStore } from "zustand/vanilla";

export type CreationStatus = "queued" | "uploading";

export interface ProjectStatusState {
  projectStatuses: Record<string, CreationStatus>;
  addProjects(ids: string[]): void;
  setUploading(id: string): void;
  removeProject(id: string): void;
  getStatus(id: string): CreationStatus | null;
}

export function createProjectStatusStore() {
  return createStore<ProjectStatusState>()((set, get) => ({
    projectStatuses: {},
    addProjects: (ids) => {
      const next = { ...get().projectStatuses };
      for (const id of ids) next[id] ??= "queued";
      set({ projectStatuses: next });
    },
    setUploading: (id) => set({ projectStatuses: { ...get().projectStatuses, [id]: "uploading" } }),
    removeProject: (id) => {
      if (!(id in get().projectStatuses)) return;
      const { [id]: _gone, ...rest } = get().projectStatuses;
      set({ projectStatuses: rest });
    },
    getStatus: (id) => get().projectStatuses[id] ?? null,
  }));
}

export type ProjectStatusStore = ReturnType<typeof createProjectStatusStore>;
