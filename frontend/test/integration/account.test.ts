// The real account client (supabase-js) against the loopback double.
import { EventEmitter, once } from "node:events";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { createServices } from "../../services";
import type { AccountClient, JobTable } from "../../services/account/account_client";
import { fakePlatform } from "../fake_platform";
import { startAccountDouble, type AccountDouble } from "../double/server";
import { doubleClient, memoryStorage } from "./account_fixture";

let double: AccountDouble;

function client(storage = memoryStorage()): AccountClient {
  return doubleClient(double, storage);
}

beforeAll(async () => {
  double = await startAccountDouble();
});
afterAll(() => double.close());
beforeEach(() => {
  double.joinAnswer = "ok";
});

describe("account client against the double", () => {
  it("signs up without a session; a wrong password is the service's message", async () => {
    const account = client();
    const up = await account.signUp("new@example.test", "secret-1", "New Person");
    expect(up.error).toBeNull();
    expect(up.user?.email).toBe("new@example.test");
    expect(up.session).toBeNull();
    double.addUser("ann@example.test", "right");
    const wrong = await account.signInWithPassword("ann@example.test", "wrong");
    expect(wrong).toMatchObject({ user: null, error: "Invalid login credentials" });
  });

  it("password sign-in keeps the session in the given storage only; profile and plan present and absent", async () => {
    const ann = double.users.find((u) => u.email === "ann@example.test")!;
    const storage = memoryStorage();
    const account = client(storage);
    expect((await account.signInWithPassword("ann@example.test", "right")).error).toBeNull();
    const session = await account.getSession();
    expect(session?.user.id).toBe(ann.id);
    expect([...storage.items.values()].join()).toContain(session!.access_token);

    expect(await account.fetchProfile(ann.id)).toBeNull();
    expect(await account.fetchSubscription(ann.id)).toBeNull();
    double.profiles.set(ann.id, { id: ann.id, display_name: "Ann", avatar_url: null });
    double.subscriptions.set(ann.id, { user_id: ann.id, plan: { name: "pro", display_name: "Pro" } });
    expect(await account.fetchProfile(ann.id)).toMatchObject({ display_name: "Ann" });
    expect((await account.fetchSubscription(ann.id))?.plan?.display_name).toBe("Pro");
    expect(await account.signOut()).toBeNull();
    expect(await account.getSession()).toBeNull();
  });

  it("authorize in the browser, then the PKCE exchange checks the verifier", async () => {
    const account = client();
    const { url, error } = await account.googleSignInUrl();
    expect(error).toBeNull();
    const browser = await fetch(url!, { redirect: "manual" });
    const code = new URL(browser.headers.get("location")!).searchParams.get("code")!;
    expect(await account.exchangeCode(code)).toBeNull();
    expect((await account.getSession())?.user.email).toBe("ann@example.test");

    // Another client has another verifier: the same kind of code is refused.
    const other = client();
    const { url: secondUrl } = await account.googleSignInUrl();
    const again = await fetch(secondUrl!, { redirect: "manual" });
    const stolen = new URL(again.headers.get("location")!).searchParams.get("code")!;
    expect(await other.exchangeCode(stolen)).not.toBeNull();
  });

  it("job channels: SUBSCRIBED then an UPDATE then CLOSED; CHANNEL_ERROR; TIMED_OUT", async () => {
    const ann = double.users.find((u) => u.email === "ann@example.test")!;
    // Statuses and changes as events; each wait begins before the step that brings it.
    const follow = (account: AccountClient, table: JobTable, jobId: string) => {
      const events = new EventEmitter();
      const stop = account.followJob(
        table,
        jobId,
        () => events.emit("change"),
        (s) => events.emit(s),
      );
      return { events, stop };
    };
    const account = client();
    await account.signInWithPassword("ann@example.test", "right");
    const job1 = follow(account, "subtitle_jobs", "job-1");
    await once(job1.events, "SUBSCRIBED");
    const changed = once(job1.events, "change");
    expect(double.pushUpdate("subtitle_jobs", { id: "job-1", user_id: ann.id, state: "transcribing" })).toBe(1);
    await changed;
    const closed = once(job1.events, "CLOSED");
    job1.stop();
    await closed;

    double.joinAnswer = "error";
    const job2 = follow(account, "dubbing_jobs", "job-2");
    await once(job2.events, "CHANNEL_ERROR");
    job2.stop();
    await account.client.removeAllChannels();
    account.client.realtime.disconnect();

    // A join the service never answers ends at the client's own time limit.
    double.joinAnswer = "never";
    const impatient = doubleClient(double, memoryStorage(), 300);
    await impatient.signInWithPassword("ann@example.test", "right");
    const job3 = follow(impatient, "subtitle_jobs", "job-3");
    await once(job3.events, "TIMED_OUT");
    job3.stop();
    await impatient.client.removeAllChannels();
    impatient.client.realtime.disconnect();
  });

  it("realtime ignores malformed frames and sends a row only to channels joined with its owner's token", async () => {
    const ann = double.users.find((u) => u.email === "ann@example.test")!;
    const account = client();
    await account.signInWithPassword("ann@example.test", "right");
    const annToken = (await account.getSession())!.access_token;
    const address = `${double.url.replace(/^http/, "ws")}/realtime/v1/websocket?apikey=${double.anonKey}&vsn=2.0.0`;
    const connect = async () => {
      const ws = new WebSocket(address);
      const frames: unknown[][] = [];
      ws.on("message", (data) => frames.push(JSON.parse(String(data)) as unknown[]));
      await new Promise((resolve, reject) => ws.once("open", resolve).once("error", reject));
      return { ws, frames };
    };
    const join = (ref: string, accessToken: string) =>
      JSON.stringify([
        ref,
        ref,
        "realtime:jobs",
        "phx_join",
        {
          config: { postgres_changes: [{ event: "UPDATE", schema: "public", table: "subtitle_jobs" }] },
          access_token: accessToken,
        },
      ]);
    const answered = (frames: unknown[][], ref: string) => frames.some((f) => f[1] === ref && f[3] === "phx_reply");
    const changes = (frames: unknown[][]) => frames.filter((f) => f[3] === "postgres_changes").length;

    const stranger = await connect();
    const malformed = [
      "this is not json",
      "5",
      "[]",
      "null",
      JSON.stringify(["1", "1", "realtime:jobs", "phx_join", null]),
      JSON.stringify([null, null, null, null, null]),
      JSON.stringify(["1", "1", "realtime:jobs", "phx_join", { config: { postgres_changes: "all" } }]),
    ];
    for (const frame of malformed) stranger.ws.send(frame);
    // Joined with the public key alone: a channel, but nobody's rows.
    stranger.ws.send(join("2", double.anonKey));
    await expect.poll(() => answered(stranger.frames, "2")).toBe(true);
    const owner = await connect();
    owner.ws.send(join("3", annToken));
    await expect.poll(() => answered(owner.frames, "3")).toBe(true);

    expect(double.pushUpdate("subtitle_jobs", { id: "job-7", user_id: ann.id, state: "done" })).toBe(1);
    expect(double.pushUpdate("subtitle_jobs", { id: "job-8", user_id: "someone-else", state: "done" })).toBe(0);
    await expect.poll(() => changes(owner.frames)).toBe(1);
    expect(changes(stranger.frames)).toBe(0);
    // The server still answers after all of it.
    const late = await connect();
    late.ws.send(JSON.stringify(["4", "4", "phoenix", "heartbeat", {}]));
    await expect.poll(() => answered(late.frames, "4")).toBe(true);
    for (const socket of [stranger, owner, late]) socket.ws.close();
    await account.signOut();
  });

  it("the services hold one account client, made from the settings they were given", async () => {
    double.addUser("sam@example.test", "pw");
    const storage = memoryStorage();
    const services = createServices(fakePlatform(), {
      settings: double.settings,
      account: { storage, webSocket: WebSocket },
    });
    expect(services.account).toBe(services.account);
    expect((await services.account.signInWithPassword("sam@example.test", "pw")).error).toBeNull();
    expect((await services.account.getSession())?.user.email).toBe("sam@example.test");
    // A build given no client key refuses to make one, with a message that says so.
    expect(() => createServices(fakePlatform()).account).toThrow("client key is not set");
  });
});
