import { describe, expect, it, vi } from "vitest";
import { createUpdateStore, UpdateService, type DownloadEvent, type Release } from "./update_service";

function release(script: (emit: (e: DownloadEvent) => void) => Promise<void>): Release {
  return {
    version: "1.6.0",
    body: null,
    date: null,
    downloadAndInstall: async (onEvent) => script((e) => onEvent?.(e)),
  };
}

function service(check: () => Promise<Release | null>) {
  const store = createUpdateStore();
  const toasts: string[] = [];
  const relaunch = vi.fn(async () => undefined);
  const updates = new UpdateService({ store, check, relaunch, toast: (_, t) => void toasts.push(t) });
  return { store, toasts, relaunch, updates };
}

describe("update", () => {
  it("a failed check is quiet: no update offered", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { store, updates } = service(async () => {
      throw new Error("offline");
    });
    await updates.checkAtStart();
    expect(store.getState().status).toBe("idle");
  });

  it("a download without length installs at 0 % and restarts", async () => {
    const progress: number[] = [];
    const { store, toasts, relaunch, updates } = service(async () =>
      release(async (emit) => {
        emit({ event: "Started", data: {} });
        emit({ event: "Progress", data: { chunkLength: 500 } });
        progress.push(store.getState().downloadProgress);
      }),
    );
    await updates.checkAtStart();
    expect(store.getState()).toMatchObject({
      status: "available",
      updateInfo: { version: "1.6.0", body: null, date: null },
    });
    await updates.install();
    expect(progress).toEqual([0]);
    expect(toasts).toEqual(["Update installed. Restarting..."]);
    expect(relaunch).toHaveBeenCalledOnce();
  });

  it("follows progress against the announced length; a failed install can be tried again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let attempt = 0;
    const seen: number[] = [];
    const { store, toasts, relaunch, updates } = service(async () =>
      release(async (emit) => {
        attempt += 1;
        emit({ event: "Started", data: { contentLength: 1000 } });
        emit({ event: "Progress", data: { chunkLength: 333 } });
        seen.push(store.getState().downloadProgress);
        if (attempt === 1) throw new Error("signature verification failed");
      }),
    );
    await updates.checkAtStart();
    await updates.install();
    expect(seen).toEqual([33]);
    expect(store.getState()).toMatchObject({
      status: "error",
      error: "signature verification failed",
      updateInfo: { version: "1.6.0" },
    });
    expect(toasts).toEqual(["Update failed. Please try again later."]);
    await updates.install();
    expect(relaunch).toHaveBeenCalledOnce();
  });
});
