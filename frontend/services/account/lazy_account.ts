// The account client as the services hand it out: the same calls, with the
// client library (supabase-js) loaded on the first of them rather than with
// the start page. The start-up bootstrap makes that first call, so the library
// loads while the first screen draws.
import type { AccountClient, AccountClientOptions } from "./account_client";
import type { AppSettings } from "../settings/app_settings";

export const NO_ACCOUNT_KEY = "The account service's client key is not set in this build";

/** The build's client key; a build without one cannot make the account client. */
export function requireAccountKey(settings: AppSettings): string {
  if (!settings.accountKey) throw new Error(NO_ACCOUNT_KEY);
  return settings.accountKey;
}

/** The account client's calls; every one waits for the client library. */
export type AccountService = Omit<AccountClient, "client">;

/** Throws at once (as making the client would) when the build has no client key. */
export function lazyAccountClient(settings: AppSettings, options: AccountClientOptions = {}): AccountService {
  requireAccountKey(settings);
  let client: Promise<AccountClient> | null = null;
  const loaded = () =>
    (client ??= import("./account_client").then(({ createAccountClient }) => {
      // The start-up figures time the client library's arrival from this mark.
      performance.mark?.("tessaline-account-client");
      return createAccountClient(settings, options);
    }));

  // A subscription made before the library is in: it starts once the client
  // exists, unless it was already removed.
  const subscribe = (start: (account: AccountClient) => () => unknown) => {
    let stop: (() => void) | null = null;
    let removed = false;
    void loaded().then(
      (account) => {
        if (!removed) stop = start(account);
      },
      (error: unknown) => console.error("Account client failed to load:", error),
    );
    return (): undefined => {
      removed = true;
      stop?.();
    };
  };

  return {
    signUp: async (...args) => (await loaded()).signUp(...args),
    signInWithPassword: async (...args) => (await loaded()).signInWithPassword(...args),
    googleSignInUrl: async (...args) => (await loaded()).googleSignInUrl(...args),
    exchangeCode: async (...args) => (await loaded()).exchangeCode(...args),
    signOut: async (...args) => (await loaded()).signOut(...args),
    getSession: async (...args) => (await loaded()).getSession(...args),
    sessionRejected: async () => (await loaded()).sessionRejected(),
    fetchProfile: async (...args) => (await loaded()).fetchProfile(...args),
    fetchSubscription: async (...args) => (await loaded()).fetchSubscription(...args),
    onAuthStateChange: (callback) => subscribe((account) => account.onAuthStateChange(callback)),
    followJob: (...args) => subscribe((account) => account.followJob(...args)),
  };
}
