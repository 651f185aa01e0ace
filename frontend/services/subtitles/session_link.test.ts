import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainTrack, project } from "../../editor_core/testing/fixtures";
import type { Project } from "../../editor_core/model";
import { createAppServices } from "../app_services";
import { createServices } from "../services";
import { serializeProject } from "../storage/project_record";
import type { Project as StoredProject } from "../storage/project_types";
import { fakeAccount, fakeSession, memoryLocalStorage, TEST_SETTINGS } from "../../test/fake_app";
import { answerPreference, fakePlatform } from "../../test/fake_platform";
import { fakeEngine, tokensOf } from "./testing/fake_backend";

const NO_USER = "No user is currently authenticated. Please log in.";

const activeJob = (jobId: string) => ({
  jobId,
  jobIdentityHash: "ih",
  mediaFingerprint: "fp",
  subtitleOptionsHash: "oh",
  projectId: "p1",
  mediaId: "m1",
  startedAt: new Date().toISOString(),
});

/**
 * The whole start-up over a fake platform: preferences that outlive the run,
 * native storage that answers only for the current user, and a backend that
 * wants the signed-in user's token.
 */
function restartedApp(jobState: string) {
  const prefs = new Map<string, string>();
  prefs.set(
    "tessaline:subtitle-jobs",
    JSON.stringify({
      state: { activeJobs: [activeJob("j1")], subtitleTrackMap: {}, pendingTranslations: {}, failedTranslations: {} },
      version: 0,
    }),
  );
  const records = new Map<string, unknown>();
  const p1 = project([mainTrack()], { metadata: { ...project([]).metadata, id: "p1" } });
  records.set("p1", JSON.parse(JSON.stringify(serializeProject(p1 as unknown as StoredProject))));
  const backendCalls: string[] = [];
  let user: string | null = null;
  let usageRequests = 0;
  const needUser = () => {
    if (!user) throw NO_USER;
  };
  const routes: Record<string, () => unknown> = {
    "GET /subtitles/jobs/j1": () => ({
      state: jobState,
      retryCount: 0,
      maxRetryCount: 3,
      errorCode: null,
      completedAt: null,
    }),
    "GET /subtitles/jobs/j1/result": () => ({}),
    "GET /subtitles/jobs/j1/result/download": () => ({
      wordTimingRef: "ref",
      mediaFingerprint: "fp",
      detectedLanguage: null,
    }),
    "GET /subtitles/jobs/j1/words": () => ({
      version: 1,
      jobId: "j1",
      provider: "x",
      sourceLanguage: "en",
      createdAt: "",
      tokens: tokensOf("Hello there. How are you."),
    }),
    // Each answer counts down, so the store shows which request it heard last.
    "GET /usage": () => ({ usage: { availableCredits: 10 - ++usageRequests, totalCredits: 10 } }),
  };
  const platform = fakePlatform((command, args) => {
    if (command.endsWith("_preference")) return answerPreference(prefs, command, args);
    switch (command) {
      case "set_current_user":
        return void (user = String(args.userId));
      case "clear_current_user":
        return void (user = null);
      case "load_project_record":
        needUser();
        return records.get(String(args.projectId)) ?? null;
      case "save_project_record":
        needUser();
        return void records.set(String(args.projectId), args.project);
      case "load_media_metadata":
      case "save_media_metadata":
      case "load_project_summaries":
        needUser();
        return command === "load_project_summaries" ? [] : null;
      case "backend_json_request": {
        const key = `${String(args.method)} ${String(args.path)}`;
        backendCalls.push(key);
        if (args.authToken !== "access-user-1") throw "Unauthorized";
        const route = routes[key];
        if (!route) throw `no route ${key}`;
        return route();
      }
    }
    return fakeEngine(command, args) ?? null;
  });
  const services = createServices(platform, { settings: TEST_SETTINGS });
  const channels: { jobId: string; removed: boolean }[] = [];
  const account = Object.assign(fakeAccount(), {
    followJob: (_table: string, jobId: string) => {
      const channel = { jobId, removed: false };
      channels.push(channel);
      return () => void (channel.removed = true);
    },
  });
  // The pipeline reads the token and the channels from the services' one account client.
  Object.defineProperty(services, "account", { value: account });
  const app = createAppServices({
    services,
    platform,
    account,
    settings: TEST_SETTINGS,
    toaster: { error: () => undefined, success: () => undefined },
    localStorage: () => memoryLocalStorage(),
  });
  const stored = () => records.get("p1") as Project | undefined;
  const activeJobs = () => services.subtitleStores.jobs.getState().activeJobs.map((j) => j.jobId);
  return { app, services, account, backendCalls, channels, stored, activeJobs, prefs };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("subtitle jobs across a restart", () => {
  it("resumes nothing while signed out, then applies a finished job once the user signs in", async () => {
    const t = restartedApp("completed");
    await t.app.auth.bootstrap();
    await settle();
    expect(t.backendCalls).toEqual([]);
    // Nobody's jobs are in memory while signed out; the earlier version's shared entry waits for its owner.
    expect(t.activeJobs()).toEqual([]);
    expect(JSON.parse(t.prefs.get("tessaline:subtitle-jobs")!).state.activeJobs).toHaveLength(1);

    t.account.session = fakeSession();
    t.account.emit("SIGNED_IN", t.account.session);
    await vi.waitFor(() => expect(t.stored()!.tracks.map((track) => track.name)).toEqual(["Subtitles", "Main Track"]));
    await vi.waitFor(() => expect(t.activeJobs()).toEqual([]));
    const record = t.stored()!;
    expect(Object.keys(record.clauseGroups ?? {})).toEqual(["m1"]);
    expect(t.services.subtitleStores.jobs.getState().getTrackMapping("p1", "m1")).toMatchObject({ jobId: "j1" });
    // The profile menu's credits follow the apply (the sign-in's own request came first).
    expect(t.backendCalls.filter((c) => c === "GET /usage")).toHaveLength(2);
    await vi.waitFor(() => expect(t.app.authStore.getState().usage).toEqual({ availableCredits: 8, totalCredits: 10 }));
    // The same user's token refresh does not resume again.
    const statusPolls = t.backendCalls.filter((c) => c === "GET /subtitles/jobs/j1").length;
    t.account.emit("TOKEN_REFRESHED", t.account.session);
    await settle();
    expect(t.backendCalls.filter((c) => c === "GET /subtitles/jobs/j1").length).toBe(statusPolls);
  });

  it("follows a running job from a restored session and stops on sign-out, keeping it for the next sign-in", async () => {
    const t = restartedApp("transcribing");
    t.account.session = fakeSession();
    await t.app.auth.bootstrap();
    await vi.waitFor(() => expect(t.channels.map((c) => c.jobId)).toEqual(["j1"]));
    expect(t.services.subtitles.poller.isTracking("j1")).toBe(true);

    await t.account.signOut();
    await settle();
    expect(t.services.subtitles.poller.isTracking("j1")).toBe(false);
    expect(t.channels[0].removed).toBe(true);
    expect(t.activeJobs()).toEqual([]);
    expect(t.prefs.has("tessaline:subtitle-jobs")).toBe(false);
    expect(JSON.parse(t.prefs.get("tessaline:user:user-1:subtitle-jobs")!).state.activeJobs).toHaveLength(1);

    // The same user signs in again: the job is followed again.
    t.account.session = fakeSession();
    t.account.emit("SIGNED_IN", t.account.session);
    await vi.waitFor(() => expect(t.channels.filter((c) => !c.removed).map((c) => c.jobId)).toEqual(["j1"]));
    expect(t.activeJobs()).toEqual(["j1"]);
  });
});
