import { afterEach, describe, expect, it } from "vitest";
import { deliverEvent } from "../event";
import { setTransport } from "../ipc";
import * as dialog from "./dialog";
import * as fs from "./fs";
import * as opener from "./opener";
import * as updater from "./updater";

interface Sent {
  command: string;
  args: Record<string, unknown>;
}

// Answers each call from `answer` and records what was sent.
function fakeShell(answer: (sent: Sent) => { ok: boolean; value: unknown }): Sent[] {
  const sent: Sent[] = [];
  setTransport(async (url, init) => {
    const call = { command: decodeURIComponent(url.split("/__ipc__/")[1]), args: JSON.parse(String(init.body)) };
    sent.push(call);
    const { ok, value } = answer(call);
    return new Response(JSON.stringify(value), { headers: { "Tessaline-Reply": ok ? "json" : "error" } });
  });
  return sent;
}

afterEach(() => setTransport((input, init) => fetch(input, init)));

describe("dialog", () => {
  it("sends picker options under `options` and passes the answer through", async () => {
    const sent = fakeShell(() => ({ ok: true, value: ["/home/u/a.mp4", "/home/u/b.wav"] }));
    const filters = [{ name: "Media", extensions: ["mp4", "wav"] }];
    await expect(dialog.open({ multiple: true, directory: false, filters })).resolves.toEqual([
      "/home/u/a.mp4",
      "/home/u/b.wav",
    ]);
    expect(sent).toEqual([
      { command: "plugin:dialog|open", args: { options: { multiple: true, directory: false, filters } } },
    ]);
  });

  it("maps message options to the shell's keys and takes a plain text as the title", async () => {
    const sent = fakeShell(() => ({ ok: true, value: false }));
    await expect(
      dialog.confirm("You have unsaved changes. Exit and lose those changes?", {
        title: "Unsaved changes",
        kind: "warning",
        okLabel: "Exit",
        cancelLabel: "Stay",
      }),
    ).resolves.toBe(false);
    await dialog.ask("Delete?", "Projects");
    expect(sent[0]).toEqual({
      command: "plugin:dialog|confirm",
      args: {
        message: "You have unsaved changes. Exit and lose those changes?",
        title: "Unsaved changes",
        kind: "warning",
        okButtonLabel: "Exit",
        cancelButtonLabel: "Stay",
      },
    });
    expect(sent[1]).toEqual({ command: "plugin:dialog|ask", args: { message: "Delete?", title: "Projects" } });
  });

  it("rejects with the shell's message", async () => {
    fakeShell(() => ({ ok: false, value: "Command plugin:dialog|save not allowed by ACL" }));
    await expect(dialog.save({ defaultPath: "film.srt" })).rejects.toThrow(
      "Command plugin:dialog|save not allowed by ACL",
    );
  });
});

describe("fs and opener", () => {
  it("send the path and text as they are", async () => {
    const sent = fakeShell(() => ({ ok: true, value: null }));
    await fs.writeTextFile("/home/u/film.srt", "1\n00:00:00,001 --> 00:00:01,234\nHi\n");
    await opener.openUrl("https://tessaline.example/pricing");
    expect(sent).toEqual([
      {
        command: "plugin:fs|write_text_file",
        args: { path: "/home/u/film.srt", contents: "1\n00:00:00,001 --> 00:00:01,234\nHi\n" },
      },
      { command: "plugin:shell|open", args: { path: "https://tessaline.example/pricing" } },
    ]);
  });
});

describe("updater", () => {
  it("returns null when nothing newer is offered", async () => {
    fakeShell(() => ({ ok: true, value: null }));
    await expect(updater.check()).resolves.toBeNull();
  });

  it("follows only its own download's events and stops listening when done", async () => {
    const meta = { rid: 4, version: "1.6.0", currentVersion: "1.5.1", date: null, body: "Notes", rawJson: {} };
    let release: (() => void) | undefined;
    const sent = fakeShell((call) => {
      if (call.command === "plugin:updater|check") return { ok: true, value: meta };
      const channel = call.args.onEvent as number;
      deliverEvent(updater.DOWNLOAD_EVENT, { channel, event: "Started", data: { contentLength: 10 } });
      deliverEvent(updater.DOWNLOAD_EVENT, { channel: channel + 1000, event: "Progress", data: { chunkLength: 99 } });
      deliverEvent(updater.DOWNLOAD_EVENT, { channel, event: "Progress", data: { chunkLength: 10 } });
      release = () => deliverEvent(updater.DOWNLOAD_EVENT, { channel, event: "Progress", data: { chunkLength: 1 } });
      return { ok: true, value: null };
    });
    const update = await updater.check();
    expect(update?.version).toBe("1.6.0");
    expect(update?.body).toBe("Notes");
    const seen: updater.DownloadEvent[] = [];
    await update!.downloadAndInstall((e) => seen.push(e));
    release!(); // after the call has finished: no longer heard
    expect(sent[1].args).toEqual({ onEvent: expect.any(Number), rid: 4 });
    expect(seen).toEqual([
      { event: "Started", data: { contentLength: 10 } },
      { event: "Progress", data: { chunkLength: 10 } },
    ]);
  });

  it("rejects when the install fails", async () => {
    const meta = { rid: 1, version: "1.6.0", currentVersion: "1.5.1", date: null, body: null, rawJson: {} };
    fakeShell((call) =>
      call.command === "plugin:updater|check"
        ? { ok: true, value: meta }
        : { ok: false, value: "signature verification failed" },
    );
    const update = await updater.check();
    await expect(update!.downloadAndInstall()).rejects.toThrow("signature verification failed");
  });
});
