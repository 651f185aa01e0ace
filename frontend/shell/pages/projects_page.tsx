// "/projects": the signed-in user's projects and folders.
import { ArrowDownAZ, ArrowUpAZ, FolderPlus, LayoutGrid, List, Plus, Search, Trash2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { deleteFolderWithProjects } from "../../services/library/folder_deletion";
import {
  firstName,
  projectBadge,
  searchProjects,
  SORT_LABELS,
  sortedProjects,
  visibleFolders,
  type SortKey,
} from "../../services/library/library_view";
import { displayProjectName } from "../../services/library/media_kind";
import type { ProjectSummary } from "../../services/storage/project_types";
import { ProfileMenu } from "../account/profile_menu";
import { useAppServices, useAppStore, useManager } from "../../services";
import { CreateProjectDialog } from "../library/create_project_dialog";
import { buttonClass, inputClass } from "../library/dialog_frame";
import { FolderCard } from "../library/folder_card";
import { DeleteDialog, InfoDialog, MoveDialog, NameDialog } from "../library/library_dialogs";
import { ProjectCard, type ProjectCardHandlers } from "../library/project_card";
import { VirtualCards } from "../library/virtual_cards";
import { usePlatformName } from "../platform_info";
import { ThemeToggle } from "../theme_toggle";
import { UpdateButton } from "../update_button";

type Pending =
  | { kind: "none" }
  | { kind: "new-folder" }
  | { kind: "rename-project"; project: ProjectSummary }
  | { kind: "rename-folder"; id: string; name: string }
  | { kind: "delete-projects"; ids: string[] }
  | { kind: "delete-folder"; id: string; name: string }
  | { kind: "move"; ids: string[] }
  | { kind: "info"; project: ProjectSummary };

function EmptyState(props: { searching: string | null; greeting: string; onClear(): void; onCreate(): void }) {
  if (props.searching !== null) {
    return (
      <div className="flex flex-col items-center gap-2 py-20 text-center">
        <h2 className="text-lg font-semibold">No results found</h2>
        <p className="text-muted-foreground text-sm">
          Your search for &quot;{props.searching}&quot; did not return any results.
        </p>
        <button type="button" className={buttonClass.outline} onClick={props.onClear}>
          Clear search
        </button>
      </div>
    );
  }
  const tiles: [string, string][] = [
    ["Auto transcribe", "Turn speech into precise, time-aligned subtitle cues."],
    ["Translate fluently", "Localize subtitles into the language your audience speaks."],
    ["Style & export", "Polish, restyle, and export to SRT, VTT."],
  ];
  return (
    <div className="mx-auto flex max-w-3xl flex-col items-center gap-6 py-12 text-center">
      <span className="text-primary text-sm font-medium">Welcome</span>
      <h2 className="text-2xl font-semibold">{props.greeting}</h2>
      <p className="text-muted-foreground">
        Select a video or audio file and Tessaline will transcribe, translate, and polish subtitles — all privately.
      </p>
      <div className="bg-card border-border flex w-full flex-col items-center gap-2 rounded-xl border p-6">
        <h3 className="font-semibold">Create a new project</h3>
        <p className="text-muted-foreground text-sm">
          Supports MP4, MOV, MP3, WAV, and most common video and audio formats.
        </p>
        <button type="button" className={buttonClass.primary} onClick={props.onCreate}>
          Create your first project
        </button>
      </div>
      <div className="grid w-full grid-cols-3 gap-3">
        {tiles.map(([title, text]) => (
          <div key={title} className="bg-card border-border rounded-lg border p-4 text-left">
            <div className="text-sm font-medium">{title}</div>
            <div className="text-muted-foreground text-xs">{text}</div>
          </div>
        ))}
      </div>
    </div>
  );
}

export default function ProjectsPage() {
  const app = useAppServices();
  const { library, folders, viewMode, authStore, statuses, subtitleStores } = app;
  const navigate = useNavigate();
  const { platform } = usePlatformName();
  const userId = useAppStore(authStore, (s) => s.user?.id ?? null);
  const email = useAppStore(authStore, (s) => s.user?.email ?? null);
  const profileName = useAppStore(authStore, (s) => s.profile?.display_name ?? null);
  const view = useAppStore(viewMode, (s) => s);
  const creation = useAppStore(statuses, (s) => s.projectStatuses);
  const jobs = useAppStore(subtitleStores.jobs, (s) => s);
  const saved = useManager(library, () => library.getSavedProjects());
  const loading = useManager(library, () => library.isLoading());
  const initialized = useManager(library, () => library.isInitialized());
  const folderList = useManager(folders, () => folders.getFolders());
  const [pending, setPending] = useState<Pending>({ kind: "none" });
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const cardBox = useRef<HTMLDivElement>(null);
  const [creating, setCreating] = useState(false);

  useEffect(() => {
    if (!userId) return;
    if (!library.isInitialized()) void library.loadAllProjects();
    if (!folders.isLoaded()) void folders.loadFolders();
  }, [userId, library, folders]);

  const folderIds = useMemo(() => new Set(folderList.map((f) => f.id)), [folderList]);
  // The grid follows each key in the key's own render: only the cards on screen whose project changed
  // render, and a deferred render, cut into slices, would often lose a frame before it paints.
  const { currentFolderId, sortKey, sortOrder, searchQuery } = view;
  // Sorted once per list, folder and sort; a key of the search only filters that order.
  const sorted = useMemo(
    () => sortedProjects(saved, { currentFolderId, sortKey, sortOrder }, folderIds),
    [saved, currentFolderId, sortKey, sortOrder, folderIds],
  );
  const projects = useMemo(() => searchProjects(sorted, searchQuery), [sorted, searchQuery]);
  const folderCards = visibleFolders(folderList, saved, view.currentFolderId);
  const visibleIds = projects.map((p) => p.id);
  const selected = new Set(view.selectedProjectIds);
  const selectedVisible = visibleIds.filter((id) => selected.has(id)).length;
  const currentFolder = view.currentFolderId ? folders.getFolder(view.currentFolderId) : null;
  const close = () => setPending({ kind: "none" });
  const nameOf = (id: string) => displayProjectName(saved.find((p) => p.id === id)?.name ?? "");
  const first = firstName(profileName, email);

  // Cards get one stable set of handlers; these read the latest list through the ref.
  const latest = useRef({ saved, visibleIds, navigate });
  latest.current = { saved, visibleIds, navigate };
  const handlers = useMemo<ProjectCardHandlers>(() => {
    const find = (id: string) => latest.current.saved.find((p) => p.id === id);
    const state = () => viewMode.getState();
    return {
      select: (id, on, shift) =>
        on && shift ? state().selectRange(id, latest.current.visibleIds) : state().setProjectSelected(id, on),
      rename: (id) => {
        const project = find(id);
        if (project) setPending({ kind: "rename-project", project });
      },
      move: (id) => setPending({ kind: "move", ids: [id] }),
      info: (id) => {
        const project = find(id);
        if (project) setPending({ kind: "info", project });
      },
      retryTranslation: (id) =>
        void app
          .retryTranslation(id)
          .catch((error) => console.error(`[projects] Retry translation failed for ${id}:`, error)),
      remove: (id) => setPending({ kind: "delete-projects", ids: [id] }),
      open: (id) => void latest.current.navigate(`/editor/${id}`),
      thumbnail: (id, width) => library.loadThumbnail(id, width),
    };
  }, [app, viewMode, library]);

  const deleteProjects = async (ids: string[]) => {
    await library.deleteProjects(ids);
    if (ids.some((id) => selected.has(id))) view.clearSelection();
    close();
  };

  const content = () => {
    if (loading || !initialized) {
      return (
        <div className="grid grid-cols-[repeat(auto-fill,minmax(220px,1fr))] gap-4" aria-busy="true">
          {Array.from({ length: 24 }, (_, i) => (
            <div key={i} data-placeholder="" className="bg-muted aspect-video animate-pulse rounded-lg" />
          ))}
        </div>
      );
    }
    if (projects.length === 0 && folderCards.length === 0) {
      return (
        <EmptyState
          searching={saved.length > 0 ? view.searchQuery : null}
          greeting={first ? `Hi ${first}, let's create your first project` : "Let's create your first project"}
          onClear={() => view.setSearchQuery("")}
          onCreate={() => setCreating(true)}
        />
      );
    }
    const layout =
      view.viewMode === "grid" ? "grid grid-cols-[repeat(auto-fill,minmax(220px,1fr))] gap-4" : "flex flex-col gap-2";
    return (
      <>
        {folderCards.length > 0 && (
          <div className={`${layout} mb-4`} data-folders="">
            {folderCards.map(({ folder, count }) => (
              <FolderCard
                key={folder.id}
                folder={folder}
                count={count}
                onOpen={() => view.setCurrentFolder(folder.id)}
                onRename={() => setPending({ kind: "rename-folder", id: folder.id, name: folder.name })}
                onDelete={() => setPending({ kind: "delete-folder", id: folder.id, name: folder.name })}
              />
            ))}
          </div>
        )}
        <VirtualCards
          items={projects}
          mode={view.viewMode}
          scroller={scroller}
          box={cardBox}
          query={searchQuery}
          render={(p) => (
            <ProjectCard
              project={p}
              badge={projectBadge(p.id, creation[p.id] ?? null, jobs)}
              view={view.viewMode}
              selected={selected.has(p.id)}
              showMenu={view.selectedProjectIds.length < 2}
              canRetry={Boolean(jobs.failedTranslations[p.id])}
              handlers={handlers}
            />
          )}
        />
      </>
    );
  };

  const viewButtons = (
    <div className="flex items-center">
      {(["grid", "list"] as const).map((mode) => (
        <button
          key={mode}
          type="button"
          aria-label={mode === "grid" ? "Grid view" : "List view"}
          aria-pressed={view.isHydrated ? view.viewMode === mode : undefined}
          onClick={() => view.setViewMode(mode)}
          className="hover:bg-accent aria-pressed:bg-accent inline-flex size-8 items-center justify-center rounded-md"
        >
          {mode === "grid" ? <LayoutGrid className="size-4" /> : <List className="size-4" />}
        </button>
      ))}
    </div>
  );

  return (
    <main data-page="projects" className="flex h-full flex-col">
      <header
        className="border-border flex h-14 items-center gap-3 border-b px-5 select-none"
        style={{
          paddingRight: platform === "windows" ? 144 : undefined,
          paddingLeft: platform === "macos" ? 80 : undefined,
        }}
      >
        <nav aria-label="Breadcrumb" className="flex items-center gap-1.5 text-sm">
          {currentFolder ? (
            <>
              <button type="button" className="hover:underline" onClick={() => view.setCurrentFolder(null)}>
                All projects
              </button>
              <span className="text-muted-foreground">/</span>
              <span className="font-medium">{currentFolder.name}</span>
            </>
          ) : (
            <>
              <a href="/" className="hover:underline" onClick={(e) => (e.preventDefault(), navigate("/"))}>
                Home
              </a>
              <span className="text-muted-foreground">/</span>
              <span className="font-medium">All projects</span>
            </>
          )}
        </nav>
        {viewButtons}
        <div data-drag-region="" className="h-full flex-1" />
        <UpdateButton />
        <label className="relative">
          <Search className="text-muted-foreground absolute top-2.5 left-2.5 size-4" />
          <input
            type="search"
            placeholder="Search..."
            value={view.searchQuery}
            onChange={(e) => view.setSearchQuery(e.target.value)}
            className={`${inputClass} w-48 pl-8`}
          />
        </label>
        <button type="button" className={buttonClass.ghost} onClick={() => setPending({ kind: "new-folder" })}>
          <FolderPlus className="size-4" /> New folder
        </button>
        <button
          type="button"
          className={`${buttonClass.primary} inline-flex items-center gap-1.5`}
          onClick={() => setCreating(true)}
        >
          <Plus className="size-4" />
          <span className="hidden md:inline">New project</span>
          <span className="md:hidden">New</span>
        </button>
        <ThemeToggle />
        <ProfileMenu />
      </header>
      <div className="flex items-center gap-3 px-5 py-3">
        <label className="flex items-center gap-2 text-sm">
          <input
            type="checkbox"
            checked={visibleIds.length > 0 && selectedVisible === visibleIds.length}
            ref={(el) => {
              if (el) el.indeterminate = selectedVisible > 0 && selectedVisible < visibleIds.length;
            }}
            onChange={(e) => (e.target.checked ? view.setSelectedProjects(visibleIds) : view.clearSelection())}
          />
          Select all
        </label>
        <select
          aria-label="Sort by"
          value={view.sortKey}
          onChange={(e) => view.setSortKey(e.target.value as SortKey)}
          className="border-input bg-background h-8 rounded-md border px-2 text-sm"
        >
          {(Object.keys(SORT_LABELS) as SortKey[]).map((key) => (
            <option key={key} value={key}>
              {SORT_LABELS[key]}
            </option>
          ))}
        </select>
        <button
          type="button"
          aria-label={`Sort ${view.sortOrder === "asc" ? "ascending" : "descending"}`}
          onClick={() => view.toggleSortOrder()}
          className="hover:bg-accent inline-flex size-8 items-center justify-center rounded-md"
        >
          {view.sortOrder === "asc" ? <ArrowUpAZ className="size-4" /> : <ArrowDownAZ className="size-4" />}
        </button>
        {view.selectedProjectIds.length > 0 && (
          <button
            type="button"
            className={`${buttonClass.ghost} text-destructive`}
            onClick={() => setPending({ kind: "delete-projects", ids: view.selectedProjectIds })}
          >
            <Trash2 className="size-4" /> Delete
          </button>
        )}
      </div>
      <section ref={setScroller} className="flex-1 overflow-x-auto overflow-y-scroll px-5 pb-6">
        {content()}
      </section>

      <CreateProjectDialog open={creating} onClose={() => setCreating(false)} onCreated={() => undefined} />
      <NameDialog
        open={pending.kind === "new-folder"}
        kind="folder"
        initial="New Folder"
        onClose={close}
        onSubmit={(name) => void folders.createFolder(name).then(close, () => toast.error("Failed to create folder"))}
      />
      <NameDialog
        open={pending.kind === "rename-project" || pending.kind === "rename-folder"}
        kind="rename"
        initial={
          pending.kind === "rename-project"
            ? pending.project.name
            : pending.kind === "rename-folder"
              ? pending.name
              : ""
        }
        onClose={close}
        onSubmit={(name) => {
          if (pending.kind === "rename-project") void library.renameProject(pending.project.id, name).then(close);
          else if (pending.kind === "rename-folder") void folders.renameFolder(pending.id, name).then(close);
        }}
      />
      <DeleteDialog
        open={pending.kind === "delete-projects" || pending.kind === "delete-folder"}
        folder={pending.kind === "delete-folder"}
        names={
          pending.kind === "delete-projects"
            ? pending.ids.map(nameOf)
            : pending.kind === "delete-folder"
              ? [`folder "${pending.name}"`]
              : []
        }
        onClose={close}
        onConfirm={() => {
          if (pending.kind === "delete-projects") void deleteProjects(pending.ids);
          else if (pending.kind === "delete-folder")
            void deleteFolderWithProjects(library, folders, pending.id).then((ok) => {
              if (!ok) toast.error("Failed to delete folder");
              close();
            });
        }}
      />
      <MoveDialog
        open={pending.kind === "move"}
        folders={folderList}
        currentFolderId={view.currentFolderId}
        onClose={close}
        onMove={(folderId) => {
          if (pending.kind === "move") void library.moveProjectsToFolder(pending.ids, folderId).then(close);
        }}
      />
      <InfoDialog project={pending.kind === "info" ? pending.project : null} onClose={close} />
    </main>
  );
}
