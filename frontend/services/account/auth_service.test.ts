import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorCore } from "../../editor_core/editor_core";
import { createTestApp, fakeAccount, fakeSession, type TestApp } from "../../test/fake_app";
import { REMEMBER_KEY } from "./auth_preferences";
import { SESSION_ENDED } from "./auth_service";
import { readCallbackLink } from "./deep_link";

const commandsOf = (t: TestApp) => t.platform.calls.map((c) => c.command).filter((c) => !c.endsWith("_preference"));

afterEach(() => {
  EditorCore.reset();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("start-up bootstrap", () => {
  it("restores the stored session without a remember flag, scopes the user, then hydrates", async () => {
    const account = fakeAccount(fakeSession("u1"));
    account.fetchProfile = async () => ({ display_name: "Ann Lee" });
    const t = createTestApp(
      (command) => (command === "backend_json_request" ? { usage: { availableCredits: 3, totalCredits: 4 } } : null),
      account,
    );
    await t.app.auth.bootstrap();
    const state = t.app.authStore.getState();
    expect(state).toMatchObject({ isLoading: false, isAuthenticated: true });
    expect(state.user?.id).toBe("u1");
    expect(commandsOf(t).slice(0, 2)).toEqual(["set_current_user", "migrate_legacy_storage_to_user"]);
    await vi.waitFor(() => expect(t.app.authStore.getState().usage).toEqual({ availableCredits: 3, totalCredits: 4 }));
    expect(t.app.authStore.getState().profile).toEqual({ display_name: "Ann Lee" });
    const usageCall = t.platform.calls.find((c) => c.command === "backend_json_request")!;
    expect(usageCall.args).toEqual({
      baseUrl: "https://api.test.invalid",
      path: "/usage",
      method: "GET",
      body: null,
      authToken: "access-u1",
    });
  });

  it("the start's session and the client's events for that user scope it once and read its profile once", async () => {
    const account = fakeAccount(fakeSession("u1"));
    const profiles: string[] = [];
    account.fetchProfile = async (id) => (profiles.push(id), null);
    const t = createTestApp(() => null, account);
    // The client's first event arrives while the start still scopes the user.
    const started = t.app.auth.bootstrap();
    account.emit("INITIAL_SESSION", account.session);
    await started;
    account.emit("TOKEN_REFRESHED", account.session);
    await vi.waitFor(() => expect(profiles).toEqual(["u1"]));
    const scopings = () => commandsOf(t).filter((c) => c === "set_current_user").length;
    expect(scopings()).toBe(1);

    // After a sign-out the same user is scoped afresh; another user is too.
    await t.app.auth.signOut();
    account.emit("SIGNED_IN", fakeSession("u1"));
    account.emit("SIGNED_IN", fakeSession("u2"));
    await vi.waitFor(() => expect(scopings()).toBe(3));
    await vi.waitFor(() => expect(profiles).toEqual(["u1", "u1", "u2"]));
  });

  it('with "Remember me" off signs out on this device only', async () => {
    const account = fakeAccount(fakeSession("u1"));
    const t = createTestApp(() => null, account);
    t.storage.set(REMEMBER_KEY, "false");
    await t.app.auth.bootstrap();
    expect(account.signOutScopes).toEqual(["local"]);
    expect(t.app.authStore.getState()).toMatchObject({ isLoading: false, isAuthenticated: false, user: null });
  });

  it("a failing migration is ignored; a failing user scope still ends the loading state", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const t = createTestApp((command) => {
      if (command === "migrate_legacy_storage_to_user") throw new Error("disk full");
      return null;
    }, fakeAccount(fakeSession()));
    await t.app.auth.bootstrap();
    expect(t.app.authStore.getState().isLoading).toBe(false);
    expect(error).toHaveBeenCalledWith("Legacy storage migration failed:", expect.stringContaining("disk full"));

    const failing = createTestApp((command) => {
      if (command === "set_current_user") throw new Error("bad user");
      return null;
    }, fakeAccount(fakeSession()));
    await failing.app.auth.bootstrap();
    expect(failing.app.authStore.getState().isLoading).toBe(false);
    expect(error).toHaveBeenCalledWith("Failed to get session:", expect.stringContaining("bad user"));
  });

  it("the watchdog leaves the loading state at 8000 ms; a late session still signs in", async () => {
    vi.useFakeTimers();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const account = fakeAccount();
    let answer: (s: null) => void = () => undefined;
    account.getSession = () => new Promise((resolve) => (answer = resolve));
    const t = createTestApp(() => null, account);
    void t.app.auth.bootstrap();
    await vi.advanceTimersByTimeAsync(7999);
    expect(t.app.authStore.getState().isLoading).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.app.authStore.getState().isLoading).toBe(false);
    expect(warn).toHaveBeenCalledWith("Auth initialization timed out after 8000ms; continuing without blocking UI.");
    account.emit("SIGNED_IN", fakeSession("late"));
    await vi.waitFor(() => expect(t.app.authStore.getState().user?.id).toBe("late"));
    expect(t.app.authStore.getState().isAuthenticated).toBe(true);
    expect(t.storage.get("tessaline.auth.last-email")).toBe("ann@example.test");
    answer(null);
  });
});

describe("session changes", () => {
  it("sign-out clears the native user, the library and the open project, and the store", async () => {
    const t = createTestApp(
      (command) => (command === "load_project_summaries" ? [] : null),
      fakeAccount(fakeSession()),
    );
    await t.app.auth.bootstrap();
    await t.app.library.createNewProject("Open one");
    await t.app.library.loadAllProjects();
    expect((await t.app.core()).project.getActiveOrNull()).not.toBeNull();
    t.app.library.upsertSummary({ metadata: { ...(await t.app.core()).project.getActive().metadata } });
    expect(t.app.library.getSavedProjects()).toHaveLength(1);

    expect(await t.app.auth.signOut()).toBeNull();
    await vi.waitFor(() => expect(commandsOf(t)).toContain("clear_current_user"));
    expect(t.app.library.getSavedProjects()).toEqual([]);
    expect(t.app.library.isInitialized()).toBe(false);
    expect((await t.app.core()).project.getActiveOrNull()).toBeNull();
    expect(t.app.authStore.getState()).toMatchObject({
      user: null,
      session: null,
      isAuthenticated: false,
      isLoading: false,
    });
  });

  it("drops profile results that arrive after the user changed", async () => {
    const account = fakeAccount();
    let release: () => void = () => undefined;
    account.fetchProfile = (id) =>
      new Promise((resolve) => (release = () => resolve({ display_name: `profile of ${id}` })));
    const t = createTestApp(() => null, account);
    await t.app.auth.bootstrap();
    account.emit("SIGNED_IN", fakeSession("a"));
    await vi.waitFor(() => expect(t.app.authStore.getState().user?.id).toBe("a"));
    const releaseA = release;
    t.app.authStore.getState().setUser(fakeSession("b").user);
    releaseA();
    await new Promise((r) => setTimeout(r, 0));
    expect(t.app.authStore.getState().profile).toBeNull();
  });
});

describe("a refused session", () => {
  const usageFails = (command: string) => {
    if (command === "backend_json_request") throw new Error("Invalid or missing access token");
    return null;
  };
  it.each([
    ["a backend request fails and the account service refuses the token", usageFails, true, "bootstrap", true],
    ["a backend request fails while the token is still good", usageFails, false, "bootstrap", false],
    ["the account service refuses the refresh (it signs out by itself)", () => null, false, "refresh", true],
    ["the user signs out", () => null, false, "user", false],
  ] as const)("%s", async (_label, handler, rejected, how, ended) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const account = fakeAccount(fakeSession("u1"));
    account.rejected = rejected;
    const t = createTestApp(handler, account);
    await t.app.auth.bootstrap();
    if (how === "refresh") account.emit("SIGNED_OUT", null);
    if (how === "user") await t.app.auth.signOut();
    await new Promise((r) => setTimeout(r, 20));
    const state = t.app.authStore.getState();
    expect(state.isAuthenticated).toBe(!ended && how === "bootstrap");
    expect(state.notice).toBe(ended ? SESSION_ENDED : null);
    if (how !== "refresh") expect(account.signOutScopes).toEqual(ended ? ["local"] : how === "user" ? ["global"] : []);
    if (ended) expect(commandsOf(t)).toContain("clear_current_user");

    // Signing in again clears the message.
    account.session = fakeSession("u1");
    account.emit("SIGNED_IN", account.session);
    await vi.waitFor(() => expect(t.app.authStore.getState().isAuthenticated).toBe(true));
    expect(t.app.authStore.getState().notice).toBeNull();
  });
});

describe("deep links", () => {
  it.each([
    ["tessaline://auth/callback?code=abc", { kind: "code", code: "abc" }],
    ["https://www.example.test/auth/callback?code=xyz", { kind: "code", code: "xyz" }],
    [
      "tessaline://auth/callback?error=access_denied&error_description=No+thanks",
      { kind: "error", error: "access_denied", description: "No thanks" },
    ],
    ["tessaline://auth/callback", { kind: "missing-code" }],
    ["tessaline://auth/other?code=abc", { kind: "ignored" }],
    ["tessaline://elsewhere/callback?code=abc", { kind: "ignored" }],
    ["not a url", { kind: "ignored" }],
  ])("%s", (link, expected) => {
    expect(readCallbackLink(link)).toEqual(expected);
  });

  it("a start link from get_current signs in once, even when the event repeats it", async () => {
    const link = "tessaline://auth/callback?code=start-code-123";
    const account = fakeAccount();
    const t = createTestApp((command) => (command === "plugin:deep-link|get_current" ? [link] : null), account);
    await t.app.auth.bootstrap();
    await t.app.auth.listenDeepLinks();
    t.platform.emit("deep-link://new-url", [link]);
    await vi.waitFor(() => expect(t.app.authStore.getState().isAuthenticated).toBe(true));
    expect(account.exchanged).toEqual(["start-code-123"]);
  });

  it("an error link shows its description and exchanges nothing; a failed exchange is shown", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const account = fakeAccount();
    const t = createTestApp(() => null, account);
    await t.app.auth.handleLinks([
      "tessaline://auth/callback?error=access_denied&error_description=You+said+no",
      "tessaline://auth/callback?error=server_error",
    ]);
    expect(t.toasts).toEqual(["You said no", "Sign-in failed. Please try again."]);
    account.exchangeCode = async () => "invalid grant";
    await t.app.auth.handleLinks(["tessaline://auth/callback?code=zzz"]);
    expect(t.toasts[2]).toBe("Couldn't complete sign-in: invalid grant");
    expect(account.exchanged).toEqual([]);
  });

  it("no token, code or session reaches the console", async () => {
    const lines: string[] = [];
    for (const level of ["log", "info", "warn", "error", "debug"] as const)
      vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void lines.push(JSON.stringify(args)));
    const account = fakeAccount(fakeSession("u9"));
    account.exchangeCode = async () => "bad code secret-code-777";
    const t = createTestApp((command) => {
      if (command === "backend_json_request") throw new Error("offline");
      return null;
    }, account);
    await t.app.auth.bootstrap();
    await t.app.auth.handleLinks([
      "tessaline://auth/callback?code=secret-code-777&state=s",
      "tessaline://auth/callback?state=s&token=secret-token-555",
    ]);
    account.emit("TOKEN_REFRESHED", fakeSession("u9"));
    await new Promise((r) => setTimeout(r, 0));
    expect(lines.length).toBeGreaterThan(0);
    const text = lines.join("\n");
    expect(text).not.toContain("access-u9");
    expect(text).not.toContain("refresh-u9");
    expect(text).not.toContain("secret-token-555");
    // the client's own error text is shown to the user, but the link's code itself is never logged
    expect(lines.filter((l) => l.includes("secret-code-777") && !l.includes("bad code"))).toEqual([]);
  });
});

describe("website links", () => {
  it("forgot password carries the typed e-mail; Account carries no token", async () => {
    const t = createTestApp(() => null, fakeAccount(fakeSession()));
    await t.app.auth.bootstrap();
    await t.app.auth.openForgotPassword("a b@example.test");
    await t.app.auth.openForgotPassword("");
    await t.app.auth.openAccount();
    const urls = t.platform.calls.filter((c) => c.command === "open_external_url").map((c) => c.args.url);
    expect(urls).toEqual([
      "https://www.test.invalid/auth/reset?email=a%20b%40example.test",
      "https://www.test.invalid/auth/reset",
      "https://www.test.invalid/account",
    ]);
  });
});
