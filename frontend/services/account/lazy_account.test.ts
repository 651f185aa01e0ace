import { afterEach, describe, expect, it, vi } from "vitest";
import { TEST_SETTINGS } from "../../test/fake_app";
import { lazyAccountClient } from "./lazy_account";

const made = vi.hoisted(() => ({ clients: 0, listeners: [] as string[], removed: [] as string[] }));

// The client library is the slow part to load; this stands in for it and
// records what reaches it.
vi.mock("./account_client", () => ({
  createAccountClient: () => {
    made.clients += 1;
    return {
      getSession: async () => ({ user: { id: "u1" } }),
      signOut: async (scope: string) => `signed out ${scope}`,
      onAuthStateChange: () => {
        made.listeners.push("auth");
        return () => made.removed.push("auth");
      },
      followJob: (_table: string, jobId: string) => {
        made.listeners.push(jobId);
        return () => made.removed.push(jobId);
      },
    };
  },
}));

afterEach(() => {
  made.clients = 0;
  made.listeners = [];
  made.removed = [];
});

describe("lazy account client", () => {
  it("loads the client once, on the first call, and passes calls through", async () => {
    const account = lazyAccountClient(TEST_SETTINGS);
    expect(made.clients).toBe(0);
    const [session, answer] = await Promise.all([account.getSession(), account.signOut("local")]);
    expect(session?.user.id).toBe("u1");
    expect(answer).toBe("signed out local");
    expect(made.clients).toBe(1);
  });

  it("starts subscriptions once loaded, and never one removed before that", async () => {
    const account = lazyAccountClient(TEST_SETTINGS);
    const stopAuth = account.onAuthStateChange(() => undefined);
    const stopJob = account.followJob("subtitle_jobs", "job-1", () => undefined);
    stopJob();
    await account.getSession();
    expect(made.listeners).toEqual(["auth"]);
    stopAuth();
    expect(made.removed).toEqual(["auth"]);
  });

  it("refuses at once in a build without a client key", () => {
    expect(() => lazyAccountClient({ ...TEST_SETTINGS, accountKey: "" })).toThrow("client key is not set");
    expect(made.clients).toBe(0);
  });
});
