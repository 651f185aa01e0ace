// The sign-in bootstrap with the real account client against the double:
// a remembered session comes back after a restart; without "Remember me"
// the start signs out on this device only.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { createAccountClient } from "../../services/account/account_client";
import { createAuthPreferences, REMEMBER_KEY } from "../../services/account/auth_preferences";
import { AuthService } from "../../services/account/auth_service";
import { createAuthStore } from "../../services/account/auth_store";
import { startAccountDouble, type AccountDouble } from "../double/server";
import { memoryLocalStorage } from "../fake_app";

let double: AccountDouble;

beforeAll(async () => {
  double = await startAccountDouble();
  double.addUser("ann@example.test", "right-password");
});
afterAll(() => double.close());

/** One start of the program: a fresh client over the same kept storage. */
function start(kept: Map<string, string>) {
  const storage = memoryLocalStorage(kept);
  const account = createAccountClient(
    {
      accountUrl: double.url,
      accountKey: double.anonKey,
      backendUrl: "http://127.0.0.1:9",
      websiteUrl: "http://127.0.0.1:9",
    },
    {
      storage: {
        getItem: (k) => storage.getItem(k),
        setItem: (k, v) => storage.setItem(k, v),
        removeItem: (k) => storage.removeItem(k),
      },
      webSocket: WebSocket,
    },
  );
  const scoped: string[] = [];
  const store = createAuthStore();
  const auth = new AuthService({
    store,
    account,
    preferences: createAuthPreferences(() => storage),
    userScope: {
      setCurrentUser: async (id) => void scoped.push(`set ${id}`),
      clearCurrentUser: async () => void scoped.push("clear"),
      migrateLegacyStorage: async () => false,
    },
    backendRequest: async () => ({ usage: { availableCredits: 1, totalCredits: 2 } }),
    openExternalUrl: async () => undefined,
    settings: { backendUrl: "http://127.0.0.1:9", websiteUrl: "http://127.0.0.1:9" },
    resetForUserChange: () => undefined,
    toastError: () => undefined,
    listen: async () => () => undefined,
    getCurrentLinks: async () => null,
  });
  return { auth, store, scoped };
}

describe("sign-in bootstrap against the double", () => {
  it("restores a remembered session after a restart", async () => {
    const kept = new Map<string, string>();
    const first = start(kept);
    await first.auth.bootstrap();
    expect(first.store.getState().isAuthenticated).toBe(false);
    expect(await first.auth.signIn("ann@example.test", "right-password", true)).toBeNull();

    const second = start(kept);
    await second.auth.bootstrap();
    const ann = double.users.find((u) => u.email === "ann@example.test")!;
    expect(second.store.getState().user?.id).toBe(ann.id);
    expect(second.store.getState().isAuthenticated).toBe(true);
    expect(second.scoped[0]).toBe(`set ${ann.id}`);
  });

  it('without "Remember me" the next start signs out locally and stays signed out', async () => {
    const kept = new Map<string, string>();
    const first = start(kept);
    await first.auth.bootstrap();
    expect(await first.auth.signIn("ann@example.test", "right-password", false)).toBeNull();
    expect(kept.get(REMEMBER_KEY)).toBe("false");

    const before = double.log.length;
    const second = start(kept);
    await second.auth.bootstrap();
    expect(second.store.getState()).toMatchObject({ isAuthenticated: false, isLoading: false, user: null });
    const logouts = double.log.slice(before).filter((e) => e.path === "/auth/v1/logout");
    expect(logouts).toEqual([{ method: "POST", path: "/auth/v1/logout", scope: "local" }]);
  });
});
