import { afterEach, describe, expect, it, vi } from "vitest";
import { answerPreference, listedSummary } from "../test/fake_platform";
import { createTestApp, fakeAccount, fakeSession, resetEditorCore } from "../test/fake_app";
import { createProject, serializeProject } from "./storage/project_record";

afterEach(() => {
  resetEditorCore();
  vi.restoreAllMocks();
});

/** Native storage with a folder per user, and preferences shared by the machine, as the program keeps them. */
function machine() {
  const users = new Map<string, { records: Map<string, unknown>; folders: unknown }>();
  const prefs = new Map<string, string>();
  let current: string | null = null;
  const mine = () => {
    if (!current) throw "No user is currently authenticated. Please log in.";
    let data = users.get(current);
    if (!data) users.set(current, (data = { records: new Map(), folders: [] }));
    return data;
  };
  const handler = (command: string, args: Record<string, unknown>) => {
    if (command.endsWith("_preference")) return answerPreference(prefs, command, args);
    switch (command) {
      case "set_current_user":
        return void (current = String(args.userId));
      case "clear_current_user":
        return void (current = null);
      case "load_folders":
        return mine().folders;
      case "save_folders":
        return void (mine().folders = args.folders);
      case "load_project_summaries":
        return [...mine().records.values()].map(listedSummary);
      case "load_project_record":
        return mine().records.get(String(args.projectId)) ?? null;
      case "save_project_record":
        return void mine().records.set(String(args.projectId), args.project);
    }
    return null;
  };
  return { handler, prefs };
}

const job = (projectId: string) => ({
  jobId: `job-${projectId}`,
  jobIdentityHash: "h",
  mediaFingerprint: "f",
  subtitleOptionsHash: "o",
  projectId,
  mediaId: "m",
  startedAt: new Date().toISOString(),
});

describe("each user's data kept apart", () => {
  it("signing in as another user shows nothing of the first; the first finds everything again", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { handler, prefs } = machine();
    const account = fakeAccount(null);
    const t = createTestApp(handler, account);
    const { auth, library, folders, subtitleStores, statuses } = t.app;
    await auth.bootstrap();
    let scopes = 0;
    const signIn = async (id: string) => {
      account.session = fakeSession(id, `${id}@example.test`);
      account.emit("SIGNED_IN", account.session);
      scopes += 1;
      const migrations = () => t.platform.calls.filter((c) => c.command === "migrate_legacy_storage_to_user").length;
      await vi.waitFor(() => expect(migrations()).toBe(scopes));
      await new Promise((r) => setTimeout(r, 10));
      await subtitleStores.jobs.hydrated;
      await Promise.all([library.loadAllProjects(), folders.loadFolders()]);
    };
    const shown = () => ({
      folders: folders.getFolders().map((f) => f.name),
      projects: library.getSavedProjects().map((p) => p.name),
      jobs: subtitleStores.jobs.getState().activeJobs.map((j) => j.jobId),
      statuses: Object.keys(statuses.getState().projectStatuses),
    });

    await signIn("ann");
    await folders.createFolder("Ann's folder");
    const annProject = createProject({ name: "Ann's talk" });
    handler("save_project_record", {
      projectId: annProject.metadata.id,
      project: JSON.parse(JSON.stringify(serializeProject(annProject))),
    });
    await library.loadAllProjects();
    subtitleStores.jobs.getState().addToList("activeJobs", job(annProject.metadata.id));
    statuses.getState().addProjects([annProject.metadata.id]);
    expect(shown()).toEqual({
      folders: ["Ann's folder"],
      projects: ["Ann's talk"],
      jobs: [`job-${annProject.metadata.id}`],
      statuses: [annProject.metadata.id],
    });

    await account.signOut();
    await vi.waitFor(() => expect(t.platform.calls.at(-1)?.command).toBe("clear_current_user"));
    await new Promise((r) => setTimeout(r, 0));
    expect(shown()).toEqual({ folders: [], projects: [], jobs: [], statuses: [] });

    await signIn("bob");
    expect(shown()).toEqual({ folders: [], projects: [], jobs: [], statuses: [] });
    await folders.createFolder("Bob's folder");
    subtitleStores.jobs.getState().addToList("activeJobs", job("bob-project"));
    await new Promise((r) => setTimeout(r, 0));
    expect(JSON.parse(prefs.get("tessaline:user:bob:subtitle-jobs")!).state.activeJobs).toHaveLength(1);

    // Another sign-in over Bob's session, without a sign-out between.
    await signIn("ann");
    expect(shown()).toEqual({
      folders: ["Ann's folder"],
      projects: ["Ann's talk"],
      jobs: [`job-${annProject.metadata.id}`],
      statuses: [],
    });
    expect(prefs.has("tessaline:subtitle-jobs")).toBe(false);
  });

  it("a signed-in start checks the folder layout with the user's scope, then asks the list and the folders", async () => {
    const { handler } = machine();
    const t = createTestApp(handler, fakeAccount(fakeSession("ann")));
    const { auth, folders } = t.app;
    await auth.bootstrap();
    const asked = () => t.platform.calls.map((c) => c.command);
    await vi.waitFor(() => expect(asked()).toContain("load_folders"));
    // The layout after the legacy migration (which must not find its folders made), then both reads once,
    // before any screen asks for them.
    const start = [
      "set_current_user",
      "migrate_legacy_storage_to_user",
      "ensure_filesystem_layout",
      "load_folders",
      "load_project_summaries",
    ];
    const got = asked().filter((c) => start.includes(c));
    expect([...got.slice(0, 3), ...got.slice(3).sort()]).toEqual(start);
    // Until the folders are in, callers share one read.
    folders.resetForUserChange();
    await Promise.all([folders.loadFolders(), folders.loadFolders()]);
    expect(asked().filter((c) => c === "load_folders")).toHaveLength(2);
  });
});
