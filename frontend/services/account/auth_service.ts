// The account session as the interface lives it: the start-up bootstrap, the
// reaction to every session change, the user's profile, plan and credits,
// the Google sign-in's deep link, and the sign-in, sign-up and sign-out calls.
// Codes, tokens and sessions are never logged.
import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import type { AccountClient } from "./account_client";
import type { AuthPreferences } from "./auth_preferences";
import type { AuthStore, Usage } from "./auth_store";
import { readCallbackLink, redactLink } from "./deep_link";
import { messageOf } from "../../editor_core/error_text";

export const AUTH_WATCHDOG_MS = 8000;
export const SESSION_ENDED = "Your session has ended. Please sign in again.";
export const DEEP_LINK_EVENT = "deep-link://new-url";

/** What the interface asks of the account client. */
export type AccountPort = Pick<
  AccountClient,
  | "getSession"
  | "onAuthStateChange"
  | "signInWithPassword"
  | "signUp"
  | "googleSignInUrl"
  | "exchangeCode"
  | "signOut"
  | "fetchProfile"
  | "fetchSubscription"
> &
  Partial<Pick<AccountClient, "sessionRejected">>;

export interface AuthServiceDeps {
  store: AuthStore;
  account: AccountPort;
  preferences: AuthPreferences;
  userScope: {
    setCurrentUser(userId: string): Promise<void>;
    clearCurrentUser(): Promise<void>;
    migrateLegacyStorage(): Promise<unknown>;
  };
  /** `backend_json_request` of the backend client. */
  backendRequest(args: {
    baseUrl: string;
    path: string;
    method: string;
    body: null;
    authToken: string;
  }): Promise<unknown>;
  openExternalUrl(url: string): Promise<void>;
  settings: { backendUrl: string; websiteUrl: string };
  /** The editor core's, the library's and the folders' reset on sign-out. */
  resetForUserChange(): void;
  /** Switches what the interface keeps per user (stores, lists) to this user; awaited before `userReady`. */
  scopeUserState?(userId: string): Promise<void>;
  /** Told once the user's storage scope is set (at start and on every session event with a user). */
  userReady?(userId: string): void;
  toastError(title: string, description?: string): void;
  /** The deep-link plugin: events and the link the program was started with. */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  getCurrentLinks(): Promise<string[] | null>;
}

const trimSlash = (url: string) => url.replace(/\/$/, "");

export class AuthService {
  private bootstrapped: Promise<void> | null = null;
  /** Links already handled: a link given at start and again as an event is exchanged once. */
  private readonly handledLinks = new Set<string>();
  /** Set while the interface itself signs out, so that sign-out is not taken for a refused session. */
  private signingOut = false;
  private checkingSession: Promise<void> | null = null;
  /**
   * The user whose storage scope is set or being set. The start's session and
   * the client's first events name the same user: they share one scoping and
   * one profile read rather than repeating them while the library loads.
   */
  private scoped: { userId: string; done: Promise<void> } | null = null;

  constructor(private readonly deps: AuthServiceDeps) {}

  get store(): AuthStore {
    return this.deps.store;
  }

  /** Restores or drops the previous session; once per process. */
  bootstrap(): Promise<void> {
    this.bootstrapped ??= this.runBootstrap();
    return this.bootstrapped;
  }

  private async runBootstrap(): Promise<void> {
    const { store, account, preferences } = this.deps;
    const watchdog = setTimeout(() => {
      if (!store.getState().isLoading) return;
      console.warn(`Auth initialization timed out after ${AUTH_WATCHDOG_MS}ms; continuing without blocking UI.`);
      store.getState().setLoading(false);
    }, AUTH_WATCHDOG_MS);
    account.onAuthStateChange((event, session) => {
      // Not returned: the client holds its lock while its listeners run.
      void this.onSessionChange(event, session).catch((error) =>
        console.error("Failed to apply session change:", messageOf(error)),
      );
    });
    try {
      let session: Session | null = null;
      if (preferences.rememberSession()) {
        session = await account.getSession();
      } else {
        // Only this device forgets the session; other devices stay signed in.
        const error = await this.ownSignOut(() => account.signOut("local"));
        if (error) console.warn("Sign-out at start failed:", error);
      }
      // The start-up figures time the session from here.
      performance.mark?.("tessaline-session");
      const user = session?.user ?? null;
      store.getState().setSession(session);
      store.getState().setUser(user);
      const fresh = user ? await this.applyUserScope(user.id) : false;
      store.getState().setLoading(false);
      if (user && fresh) void this.hydrateUserData(user.id);
    } catch (error) {
      console.error("Failed to get session:", messageOf(error));
      store.getState().setLoading(false);
    } finally {
      clearTimeout(watchdog);
    }
  }

  /** Scopes the user's storage; true when this call did it, false when it was done or under way for them. */
  private async applyUserScope(userId: string): Promise<boolean> {
    const current = this.scoped;
    if (current?.userId === userId) {
      await current.done;
      return false;
    }
    const scoping = { userId, done: this.scopeUser(userId) };
    this.scoped = scoping;
    try {
      await scoping.done;
    } catch (error) {
      // A failed scoping is tried again by the next session event.
      if (this.scoped === scoping) this.scoped = null;
      throw error;
    }
    return true;
  }

  private async scopeUser(userId: string): Promise<void> {
    await this.deps.userScope.setCurrentUser(userId);
    try {
      await this.deps.userScope.migrateLegacyStorage();
    } catch (error) {
      console.error("Legacy storage migration failed:", messageOf(error));
    }
    await this.deps.scopeUserState?.(userId);
    // The start-up figures time the user's storage scope from here.
    performance.mark?.("tessaline-user-ready");
    this.deps.userReady?.(userId);
  }

  async onSessionChange(event: AuthChangeEvent, session: Session | null): Promise<void> {
    const { store, preferences } = this.deps;
    if (event === "SIGNED_OUT") {
      // A sign-out the interface did not ask for: the account service refused the session.
      const ended = !this.signingOut;
      this.scoped = null;
      await this.deps.userScope.clearCurrentUser();
      this.deps.resetForUserChange();
      store.getState().reset();
      if (ended) store.getState().setNotice(SESSION_ENDED);
      return;
    }
    if (event === "SIGNED_IN") store.getState().setNotice(null);
    const user = session?.user ?? null;
    store.getState().setSession(session);
    store.getState().setUser(user);
    if (event === "SIGNED_IN" && user?.email) preferences.setLastEmail(user.email);
    if (user) {
      const fresh = await this.applyUserScope(user.id);
      store.getState().setLoading(false);
      if (event === "SIGNED_IN" || (event === "INITIAL_SESSION" && fresh)) void this.hydrateUserData(user.id);
    } else {
      store.getState().setLoading(false);
    }
  }

  private isCurrentUser(userId: string): boolean {
    return this.deps.store.getState().user?.id === userId;
  }

  async hydrateUserData(userId: string): Promise<void> {
    const { store, account } = this.deps;
    try {
      const [profile, subscription] = await Promise.all([
        account.fetchProfile(userId),
        account.fetchSubscription(userId),
      ]);
      if (!this.isCurrentUser(userId)) return;
      store.getState().setProfile(profile);
      store.getState().setSubscription(subscription);
      void this.fetchUsage()
        .then((usage) => {
          if (this.isCurrentUser(userId)) store.getState().setUsage(usage);
        })
        .catch((error) => console.error("Failed to fetch usage summary:", messageOf(error)));
    } catch (error) {
      console.error("Failed to hydrate user data:", messageOf(error));
    }
  }

  async fetchUsage(): Promise<Usage> {
    const token = this.deps.store.getState().session?.access_token;
    if (!token) throw new Error("Not authenticated: no active session");
    let reply: unknown;
    try {
      reply = await this.deps.backendRequest({
        baseUrl: trimSlash(this.deps.settings.backendUrl),
        path: "/usage",
        method: "GET",
        body: null,
        authToken: token,
      });
    } catch (error) {
      throw new Error(messageOf(error) || "Failed to fetch usage", { cause: error });
    }
    return (reply as { usage: Usage }).usage;
  }

  /**
   * Follows the links handed to the program, and reads once the link it was
   * started with. Returns the removal of the listener.
   */
  async listenDeepLinks(): Promise<() => void> {
    const unlisten = await this.deps.listen(DEEP_LINK_EVENT, (payload) => {
      if (Array.isArray(payload)) void this.handleLinks(payload.map(String));
    });
    try {
      const current = await this.deps.getCurrentLinks();
      if (current) await this.handleLinks(current);
    } catch (error) {
      console.error("Failed to read the start link:", messageOf(error));
    }
    return unlisten;
  }

  async handleLinks(links: string[]): Promise<void> {
    for (const link of links) await this.handleLink(link);
  }

  private async handleLink(link: string): Promise<void> {
    const parsed = readCallbackLink(link);
    if (parsed.kind === "ignored") return;
    if (this.handledLinks.has(link)) return;
    this.handledLinks.add(link);
    if (parsed.kind === "error") {
      console.error("OAuth callback returned an error:", parsed.error, parsed.description ?? "");
      this.deps.toastError(parsed.description ?? "Sign-in failed. Please try again.");
      return;
    }
    if (parsed.kind === "missing-code") {
      console.error("OAuth callback missing code parameter:", redactLink(link));
      return;
    }
    console.info("OAuth deep link received; exchanging code for session…");
    const error = await this.deps.account.exchangeCode(parsed.code);
    if (error) {
      console.error("exchangeCodeForSession failed:", error);
      this.deps.toastError(`Couldn't complete sign-in: ${error}`);
      return;
    }
    console.info("Session established from OAuth callback.");
  }

  /** Password sign-in; the error text or null. */
  async signIn(email: string, password: string, remember: boolean): Promise<string | null> {
    this.deps.preferences.setRememberSession(remember);
    return this.whileLoading(async () => (await this.deps.account.signInWithPassword(email, password)).error);
  }

  async signUp(name: string, email: string, password: string): Promise<string | null> {
    return this.whileLoading(async () => (await this.deps.account.signUp(email, password, name)).error);
  }

  /** Opens the Google sign-in in the system browser; `remember` is stored when given. */
  async signInWithGoogle(remember?: boolean): Promise<string | null> {
    if (remember !== undefined) this.deps.preferences.setRememberSession(remember);
    try {
      const { url, error } = await this.deps.account.googleSignInUrl();
      if (error) return error;
      if (!url) return "Sign-in failed. Please try again.";
      await this.deps.openExternalUrl(url);
      return null;
    } catch (error) {
      return messageOf(error) || "Sign-in failed. Please try again.";
    }
  }

  /**
   * After a backend request failed: when the account service refuses the
   * session's token, the session has ended; sign out here so the sign-in
   * screen says so, rather than showing a library whose every request fails.
   * The user's jobs stay stored and resume at the next sign-in.
   */
  verifySession(): Promise<void> {
    const { store, account } = this.deps;
    if (!store.getState().user || !account.sessionRejected || this.checkingSession)
      return this.checkingSession ?? Promise.resolve();
    const check = account.sessionRejected;
    this.checkingSession = (async () => {
      try {
        if (await check()) await account.signOut("local");
      } catch (error) {
        console.error("Failed to check the session:", messageOf(error));
      } finally {
        this.checkingSession = null;
      }
    })();
    return this.checkingSession;
  }

  private async ownSignOut(call: () => Promise<string | null>): Promise<string | null> {
    this.signingOut = true;
    try {
      return await call();
    } finally {
      this.signingOut = false;
    }
  }

  async signOut(): Promise<string | null> {
    const { store } = this.deps;
    store.getState().setLoading(true);
    try {
      const error = await this.ownSignOut(() => this.deps.account.signOut());
      if (!error) store.getState().reset();
      return error;
    } finally {
      store.getState().setLoading(false);
    }
  }

  private async whileLoading(call: () => Promise<string | null>): Promise<string | null> {
    const { store } = this.deps;
    store.getState().setLoading(true);
    try {
      return await call();
    } catch (error) {
      return messageOf(error) || "Please try again";
    } finally {
      store.getState().setLoading(false);
    }
  }

  forgotPasswordUrl(email: string): string {
    const base = `${trimSlash(this.deps.settings.websiteUrl)}/auth/reset`;
    return email ? `${base}?email=${encodeURIComponent(email)}` : base;
  }

  openForgotPassword(email: string): Promise<void> {
    return this.deps.openExternalUrl(this.forgotPasswordUrl(email));
  }

  /**
   * The website's account page. The token stays out of the address: it would
   * land in the browser's history and on a command line; the site signs the
   * user in itself.
   */
  openAccount(): Promise<void> {
    return this.deps.openExternalUrl(`${trimSlash(this.deps.settings.websiteUrl)}/account`);
  }
}
