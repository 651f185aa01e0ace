import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorCore } from "../../editor_core/editor_core";
import { cue, settle } from "../../editor_core/testing/fixtures";
import { createTestApp } from "../../test/fake_app";
import { listedSummary } from "../../test/fake_platform";
import { serializeProject, createProject } from "../storage/project_record";
import type { Project } from "../storage/project_types";
import { deleteFolderWithProjects } from "./folder_deletion";
import { ProjectMigrationCoordinator } from "./layout_guard";
import { visibleProjects } from "./library_view";

afterEach(() => {
  EditorCore.reset();
  vi.restoreAllMocks();
});

/** The library acts for a signed-in user, whose subtitle mappings the record migrations read. */
function signedInApp(...args: Parameters<typeof createTestApp>) {
  const t = createTestApp(...args);
  void t.app.subtitleStores.jobs.setUser("user-1");
  return t;
}

const record = (p: Project) => JSON.parse(JSON.stringify(serializeProject(p)));

/** A store of project records behind the fake platform's storage commands. */
function recordStore(projects: Project[] = []) {
  const records = new Map(projects.map((p) => [p.metadata.id, record(p)]));
  const gates = new Map<string, Promise<void>>();
  const handler = async (command: string, args: Record<string, unknown>) => {
    const id = args.projectId as string;
    switch (command) {
      case "load_project_record":
        await gates.get(id);
        return records.get(id) ?? null;
      case "save_project_record":
        records.set(id, args.project);
        return null;
      case "load_project_summaries":
        return [...records.values()].map(listedSummary);
      case "load_project_thumbnail":
        return (records.get(id) as { metadata: { thumbnail?: string } } | undefined)?.metadata.thumbnail ?? null;
      case "delete_project_record":
        records.delete(id);
        return null;
      case "load_all_media_metadata":
        return [];
      default:
        return null;
    }
  };
  return { records, gates, handler };
}

describe("layout guard", () => {
  it("runs the layout once for many callers, and again after a failure", async () => {
    let runs = 0;
    let fail = true;
    const guard = new ProjectMigrationCoordinator(async () => {
      runs += 1;
      await new Promise((r) => setTimeout(r, 5));
      if (fail) throw new Error("layout failed");
    });
    const first = await Promise.allSettled([
      guard.ensureMigrations(),
      guard.ensureMigrations(),
      guard.ensureMigrations(),
    ]);
    expect(runs).toBe(1);
    expect(first.map((r) => r.status)).toEqual(["rejected", "rejected", "rejected"]);
    fail = false;
    await Promise.all([guard.ensureMigrations(), guard.ensureMigrations()]);
    await guard.ensureMigrations();
    expect(runs).toBe(2);
  });
});

describe("project library", () => {
  it("opening B while A is still loading leaves B active and never shows A", async () => {
    const a = createProject({ name: "A" });
    const b = createProject({ name: "B" });
    const store = recordStore([a, b]);
    let releaseA: () => void = () => undefined;
    store.gates.set(a.metadata.id, new Promise((r) => (releaseA = r)));
    const t = signedInApp(store.handler);
    const shown: (string | undefined)[] = [];
    const core = await t.app.core();
    core.project.subscribe(() => shown.push(core.project.getActiveOrNull()?.metadata.name));
    const loadingA = t.app.library.loadProject(a.metadata.id);
    await new Promise((r) => setTimeout(r, 0));
    await t.app.library.loadProject(b.metadata.id);
    releaseA();
    await loadingA;
    expect((await t.app.core()).project.getActive().metadata.name).toBe("B");
    expect(shown).not.toContain("A");
    expect(t.app.library.isLoading()).toBe(false);
  });

  it("hands the project's media over while its record is still being read", async () => {
    const a = createProject({ name: "A" });
    const store = recordStore([a]);
    let releaseA: () => void = () => undefined;
    store.gates.set(a.metadata.id, new Promise((r) => (releaseA = r)));
    const media = { id: "v1", name: "v.mp4", type: "video", sourcePath: "/v.mp4" };
    const t = signedInApp(async (command, args) => {
      if (command === "load_all_media_metadata") return [{ id: "v1" }];
      if (command === "load_media_metadata") return media;
      return store.handler(command, args);
    });
    const handed: string[][] = [];
    const loading = t.app.library.loadProject(a.metadata.id, {
      onMedia: (assets) => handed.push(assets.map((m) => m.id)),
    });
    await vi.waitFor(() => expect(handed).toHaveLength(1));
    expect((await t.app.core()).project.getActiveOrNull()).toBeNull();
    releaseA();
    await loading;
    expect((await t.app.core()).project.getActive().metadata.name).toBe("A");
    expect(handed).toEqual([["v1"]]);
    expect(t.app.media.getAssets().map((m) => m.id)).toEqual(["v1"]);
  });

  it("renames, deletes and exits without loading the editor core while no project is open", async () => {
    const getInstance = vi.spyOn(EditorCore, "getInstance");
    const a = createProject({ name: "A" });
    const store = recordStore([a]);
    const t = signedInApp(store.handler);
    await t.app.library.loadAllProjects();
    await t.app.library.renameProject(a.metadata.id, "Renamed");
    expect(store.records.get(a.metadata.id).metadata.name).toBe("Renamed");
    expect(await t.app.library.prepareExit()).toBe(true);
    t.app.library.closeProject();
    await t.app.library.deleteProjects([a.metadata.id]);
    expect(store.records.size).toBe(0);
    expect(getInstance).not.toHaveBeenCalled();
  });

  it("a failing remote clean-up still deletes locally and closes the open project", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const a = createProject({ name: "A" });
    const store = recordStore([a]);
    const t = signedInApp(async (command, args) => {
      if (command === "backend_json_request") throw new Error("Backend request failed: offline");
      return store.handler(command, args);
    });
    await t.app.library.loadAllProjects();
    await t.app.library.loadProject(a.metadata.id);
    await t.app.library.deleteProjects([a.metadata.id, a.metadata.id]);
    expect(store.records.size).toBe(0);
    expect(t.app.library.getSavedProjects()).toEqual([]);
    expect((await t.app.core()).project.getActiveOrNull()).toBeNull();
    const commands = t.platform.calls.map((c) => c.command);
    for (const c of ["clear_media_metadata", "delete_project_record", "delete_project_artifacts"])
      expect(commands.filter((x) => x === c)).toHaveLength(1);
    const remote = t.platform.calls.find((c) => c.command === "backend_json_request")!;
    expect(remote.args).toMatchObject({ method: "DELETE", path: `/subtitles/projects/${a.metadata.id}` });
    expect(warn).toHaveBeenCalledWith(
      `Subtitle artifact cleanup failed for project ${a.metadata.id}`,
      expect.anything(),
    );
  });

  it("prepareExit reports a failed save and rewinds the playhead", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const a = createProject({ name: "A" });
    const store = recordStore([a]);
    let failSaves = false;
    const t = signedInApp(async (command, args) => {
      if (command === "save_project_record" && failSaves) throw new Error("disk full");
      return store.handler(command, args);
    });
    await t.app.library.loadProject(a.metadata.id);
    (await t.app.core()).project.setTimelineViewState({ zoomLevel: 2, scrollLeft: 5, playheadTime: 9 });
    expect(await t.app.library.prepareExit()).toBe(true);
    expect(store.records.get(a.metadata.id).timelineViewState.playheadTime).toBe(0);
    failSaves = true;
    expect(await t.app.library.prepareExit()).toBe(false);
  });

  it("makes the picture of a project without one only once the opening's first paint is done", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const a = createProject({ name: "A" });
    a.tracks.push({ id: "subs", name: "Subtitles", type: "text", hidden: false, elements: [cue("c1", 0, 2)] });
    const store = recordStore([a]);
    const t = signedInApp(store.handler);
    let painted = () => {};
    const firstPaint = new Promise<void>((resolve) => (painted = resolve));
    await t.app.library.loadProject(a.metadata.id, { thumbnailAfter: firstPaint });
    const renders = () => t.platform.calls.filter((c) => c.command === "render_frame").length;
    await settle();
    expect(renders()).toBe(0);
    painted();
    await settle();
    expect(renders()).toBe(1);
  });

  it("rename keeps the open project's live state and updates the list", async () => {
    const a = createProject({ name: "A" });
    const store = recordStore([a]);
    const t = signedInApp(store.handler);
    await t.app.library.loadAllProjects();
    await t.app.library.loadProject(a.metadata.id);
    await t.app.library.renameProject(a.metadata.id, "Renamed");
    expect(store.records.get(a.metadata.id).metadata.name).toBe("Renamed");
    expect((await t.app.core()).project.getActive().metadata.name).toBe("Renamed");
    expect(t.app.library.getSavedProjects()[0].name).toBe("Renamed");
    await t.app.library.renameProject("missing", "x");
    expect(t.toasts).toContain("Project not found: Please try again");
  });
});

describe("folders", () => {
  it("a failed move keeps the folder; a project of an unknown folder shows at the root", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const store = recordStore();
    let folders: unknown[] = [];
    let failSaves = false;
    const t = signedInApp(async (command, args) => {
      if (command === "load_folders") return folders;
      if (command === "save_folders") {
        folders = args.folders as unknown[];
        return null;
      }
      if (command === "save_project_record" && failSaves) throw new Error("disk full");
      return store.handler(command, args);
    });
    const folder = await t.app.folders.createFolder("Trips");
    const inside = createProject({ name: "Inside", folderId: folder.id });
    const stray = createProject({ name: "Stray", folderId: "gone-folder" });
    store.records.set(inside.metadata.id, record(inside));
    store.records.set(stray.metadata.id, record(stray));
    await t.app.library.loadAllProjects();

    failSaves = true;
    expect(await deleteFolderWithProjects(t.app.library, t.app.folders, folder.id)).toBe(false);
    expect(t.app.folders.getFolder(folder.id)).not.toBeNull();
    expect(store.records.get(inside.metadata.id).metadata.folderId).toBe(folder.id);

    const view = { currentFolderId: null, searchQuery: "", sortKey: "name" as const, sortOrder: "asc" as const };
    const known = new Set(t.app.folders.getFolders().map((f) => f.id));
    expect(visibleProjects(t.app.library.getSavedProjects(), view, known).map((p) => p.name)).toEqual(["Stray"]);
    expect(store.records.get(stray.metadata.id).metadata.folderId).toBe("gone-folder");

    failSaves = false;
    expect(await deleteFolderWithProjects(t.app.library, t.app.folders, folder.id)).toBe(true);
    expect(t.app.folders.getFolders()).toEqual([]);
    expect(folders).toEqual([]);
    expect(store.records.get(inside.metadata.id).metadata.folderId).toBeNull();
  });
});
