// What the library screen shows: its persisted view choices, the visible
// projects and folders, range selection and each project's status badge.
import type { StateCreator } from "zustand/vanilla";
import type { SubtitleJobsData } from "../../editor_core/stores/subtitle_jobs";
import type { FolderRecord, ProjectSummary } from "../storage/project_types";
import type { CreationStatus } from "./project_status_store";

export type SortKey = "createdAt" | "updatedAt" | "name" | "duration";
export type SortOrder = "asc" | "desc";
export type ViewMode = "grid" | "list";

export const SORT_LABELS: Record<SortKey, string> = {
  createdAt: "Created",
  updatedAt: "Modified",
  name: "Name",
  duration: "Duration",
};

export interface ViewModeState {
  searchQuery: string;
  sortKey: SortKey;
  sortOrder: SortOrder;
  viewMode: ViewMode;
  selectedProjectIds: string[];
  lastSelectedProjectId: string | null;
  currentFolderId: string | null;
  isHydrated: boolean;
  setSearchQuery(query: string): void;
  setSortKey(key: SortKey): void;
  setSortOrder(order: SortOrder): void;
  toggleSortOrder(): void;
  setViewMode(mode: ViewMode): void;
  setSelectedProjects(ids: string[]): void;
  clearSelection(): void;
  setProjectSelected(id: string, selected: boolean): void;
  selectRange(id: string, visibleIds: string[]): void;
  setCurrentFolder(id: string | null): void;
}

export const VIEW_MODE_PERSISTED = ["viewMode", "sortKey", "sortOrder"] as const;

export const viewModeCreator: StateCreator<ViewModeState> = (set, get) => ({
  searchQuery: "",
  sortKey: "updatedAt",
  sortOrder: "desc",
  viewMode: "grid",
  selectedProjectIds: [],
  lastSelectedProjectId: null,
  currentFolderId: null,
  isHydrated: false,
  setSearchQuery: (searchQuery) => set({ searchQuery }),
  setSortKey: (sortKey) => set({ sortKey }),
  setSortOrder: (sortOrder) => set({ sortOrder }),
  toggleSortOrder: () => set({ sortOrder: get().sortOrder === "asc" ? "desc" : "asc" }),
  setViewMode: (viewMode) => set({ viewMode }),
  setSelectedProjects: (ids) => set({ selectedProjectIds: ids }),
  clearSelection: () => set({ selectedProjectIds: [], lastSelectedProjectId: null }),
  setProjectSelected: (id, selected) => {
    const rest = get().selectedProjectIds.filter((s) => s !== id);
    if (selected) set({ selectedProjectIds: [...rest, id], lastSelectedProjectId: id });
    else set({ selectedProjectIds: rest });
  },
  selectRange: (id, visibleIds) => {
    const anchor = get().lastSelectedProjectId;
    const from = anchor === null ? -1 : visibleIds.indexOf(anchor);
    const to = visibleIds.indexOf(id);
    if (from < 0 || to < 0) {
      set({ selectedProjectIds: [id], lastSelectedProjectId: id });
      return;
    }
    const range = visibleIds.slice(Math.min(from, to), Math.max(from, to) + 1);
    set({ selectedProjectIds: [...new Set([...get().selectedProjectIds, ...range])] });
  },
  setCurrentFolder: (currentFolderId) => set({ currentFolderId, selectedProjectIds: [], lastSelectedProjectId: null }),
});

const sortValue = (p: ProjectSummary, key: SortKey): number | string =>
  key === "name" ? p.name : key === "duration" ? p.duration : p[key].getTime();

/** A project of the folder in the view's order, with its name as the search compares it. */
export interface ListedProject {
  project: ProjectSummary;
  lowerName: string;
}

/**
 * The folder's projects sorted with plain comparison (ties keep the list's
 * order), each with its lower-cased name: made again only when the list, the
 * folder or the sort changes, not on each key of a search.
 */
export function sortedProjects(
  projects: ProjectSummary[],
  view: Pick<ViewModeState, "currentFolderId" | "sortKey" | "sortOrder">,
  knownFolderIds?: ReadonlySet<string>,
): ListedProject[] {
  // A project whose folder is gone shows at the root (its stored folder is kept).
  const folderOf = (p: ProjectSummary) =>
    p.folderId && (!knownFolderIds || knownFolderIds.has(p.folderId)) ? p.folderId : null;
  const sign = view.sortOrder === "asc" ? 1 : -1;
  return projects
    .filter((p) => folderOf(p) === view.currentFolderId)
    .map((p, index) => ({ p, index, key: sortValue(p, view.sortKey) }))
    .sort((a, b) => {
      if (a.key < b.key) return -sign;
      if (a.key > b.key) return sign;
      return a.index - b.index;
    })
    .map(({ p }) => ({ project: p, lowerName: p.name.toLowerCase() }));
}

/** The sorted projects whose name holds the search, in the same order (a stable sort's order holds for any part). */
export function searchProjects(sorted: ListedProject[], searchQuery: string): ProjectSummary[] {
  const query = searchQuery.toLowerCase();
  const found: ProjectSummary[] = [];
  for (const { project, lowerName } of sorted) if (lowerName.includes(query)) found.push(project);
  return found;
}

/** Filtered by folder and search, sorted with plain comparison; ties keep the list's order. */
export function visibleProjects(
  projects: ProjectSummary[],
  view: Pick<ViewModeState, "currentFolderId" | "searchQuery" | "sortKey" | "sortOrder">,
  knownFolderIds?: ReadonlySet<string>,
): ProjectSummary[] {
  return searchProjects(sortedProjects(projects, view, knownFolderIds), view.searchQuery);
}

export function visibleFolders(
  folders: FolderRecord[],
  projects: ProjectSummary[],
  currentFolderId: string | null,
): { folder: FolderRecord; count: number }[] {
  if (currentFolderId !== null) return [];
  return folders.map((folder) => ({ folder, count: projects.filter((p) => p.folderId === folder.id).length }));
}

export type ProjectBadge = {
  label: string;
  listLabel?: string;
  busy: boolean;
  tone: "info" | "error" | "warning";
} | null;

/** The first matching status of a project, and whether it may be opened. */
export function projectBadge(
  projectId: string,
  creation: CreationStatus | null,
  jobs: Pick<SubtitleJobsData, "activeJobs" | "trackedJobs" | "translatingProjectIds" | "failedTranslations">,
): ProjectBadge {
  if (creation === "queued") return { label: "Queued", busy: true, tone: "info" };
  if (creation === "uploading") return { label: "Uploading", busy: true, tone: "info" };
  const job = jobs.activeJobs.find((j) => j.projectId === projectId);
  if (job) {
    const tracked = (jobs.trackedJobs[job.jobId] ?? {}) as {
      state?: string;
      retryCount?: number;
      maxRetryCount?: number;
    };
    const failed =
      tracked.state === "failed_terminal" ||
      (tracked.state === "failed_retryable" && (tracked.retryCount ?? 0) >= (tracked.maxRetryCount ?? Infinity));
    return failed
      ? { label: "Transcription failed", listLabel: "Failed", busy: false, tone: "error" }
      : { label: "Transcribing", busy: true, tone: "info" };
  }
  if (jobs.translatingProjectIds.includes(projectId)) return { label: "Translating", busy: true, tone: "info" };
  const failedTranslation = jobs.failedTranslations[projectId];
  if (failedTranslation) {
    if (failedTranslation.kind === "partial") {
      const { totalGroups, failedGroupIndices } = failedTranslation;
      return {
        label: `Partial — ${totalGroups - failedGroupIndices.length}/${totalGroups}`,
        busy: false,
        tone: "warning",
      };
    }
    return { label: "Translation failed", busy: false, tone: "error" };
  }
  return null;
}

/** hours:minutes:seconds from one hour on, else minutes:seconds, two digits each. */
export function formatDuration(seconds: number): string {
  const total = Math.floor(Math.max(0, seconds));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${two(h)}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

const DATE_FORMAT = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric", year: "numeric" });

export function formatDate(date: Date): string {
  return DATE_FORMAT.format(date);
}

/** The profile's display name or the e-mail's local part: first piece, first letter upper-cased. */
export function firstName(displayName: string | null | undefined, email: string | null | undefined): string {
  const source = displayName?.trim() || (email ? email.split("@")[0] : "");
  const piece = source.split(/[\s._-]+/).find((p) => p.length > 0) ?? "";
  return piece ? piece[0].toUpperCase() + piece.slice(1) : "";
}

/** Where the library's cards go: the grid's columns and each row's height (gap included). */
export interface CardLayout {
  columns: number;
  cardWidth: number;
  rowHeight: number;
  gap: number;
}

export const GRID_MIN_CARD = 220;
export const GRID_GAP = 16;
/** A grid card below its 16:9 picture: name and date (two lines with padding) and the border. */
export const GRID_CARD_TEXT = 58;
export const LIST_ROW = 54;
export const LIST_GAP = 8;

/** The grid as `repeat(auto-fill, minmax(220px, 1fr))` with a 16 px gap lays it out; the list one per row. */
export function cardLayout(width: number, mode: ViewMode): CardLayout {
  if (mode === "list") return { columns: 1, cardWidth: width, rowHeight: LIST_ROW + LIST_GAP, gap: LIST_GAP };
  const columns = Math.max(1, Math.floor((width + GRID_GAP) / (GRID_MIN_CARD + GRID_GAP)));
  const cardWidth = Math.max(0, (width - GRID_GAP * (columns - 1)) / columns);
  return { columns, cardWidth, rowHeight: Math.ceil((cardWidth * 9) / 16) + GRID_CARD_TEXT + GRID_GAP, gap: GRID_GAP };
}

/**
 * How many card places a viewport of this height needs at most (its rows,
 * one cut at each edge and the overscan either side): a card keyed by its
 * index modulo this keeps its key while it stays in range, and no two cards
 * in range share one.
 */
export function cardRingSize(layout: CardLayout, viewportHeight: number, overscan = 2): number {
  const height = viewportHeight > 0 ? viewportHeight : 8 * layout.rowHeight;
  return layout.columns * (Math.ceil(height / layout.rowHeight) + 1 + 2 * overscan);
}

/**
 * The cards to render for a viewport: whole rows from the one at the top to
 * the one at the bottom, with `overscan` rows either side. An unmeasured
 * viewport (height 0) gets its first rows.
 */
export function visibleCardRange(
  count: number,
  layout: CardLayout,
  viewport: { top: number; height: number },
  overscan = 2,
): { first: number; last: number } {
  const rows = Math.ceil(count / layout.columns);
  const height = viewport.height > 0 ? viewport.height : 8 * layout.rowHeight;
  // A list that just got shorter may still be scrolled past its end: show its last rows.
  const top = Math.min(viewport.top, Math.max(0, rows * layout.rowHeight - height));
  const firstRow = Math.max(0, Math.floor(top / layout.rowHeight) - overscan);
  const lastRow = Math.min(rows, Math.ceil((top + height) / layout.rowHeight) + overscan);
  return { first: firstRow * layout.columns, last: Math.min(count, lastRow * layout.columns) };
}
