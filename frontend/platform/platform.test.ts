import { beforeEach, describe, expect, it } from "vitest";
import { convertFileSrc, invoke, invokePlugin, listen, once, appWindow, ShellEvent } from "./index";
import { ARGS_PIECE_CHARS, CommandError, setTransport } from "./ipc";

type Sent = { url: string; init: RequestInit };
let sent: Sent[] = [];

function reply(kind: string, body: BodyInit | null): Response {
  return new Response(body, { headers: { "Tessaline-Reply": kind } });
}

function answerWith(fn: (s: Sent) => Response | Promise<Response>): void {
  setTransport(async (url, init) => {
    const s = { url, init };
    sent.push(s);
    return fn(s);
  });
}

const hook = () =>
  (globalThis as unknown as { __TESSALINE_IPC__: { event(n: string, p: unknown): void } }).__TESSALINE_IPC__;

beforeEach(() => {
  sent = [];
});

describe("invoke", () => {
  it("posts the arguments as JSON to our origin and resolves with the value", async () => {
    answerWith(() => reply("json", JSON.stringify({ fingerprint: "abc" })));
    await expect(invoke("compute_media_fingerprint", { filePath: "/a b.mp4" })).resolves.toEqual({
      fingerprint: "abc",
    });
    expect(sent[0].url).toBe("app://localhost/__ipc__/compute_media_fingerprint");
    expect(sent[0].init.method).toBe("POST");
    expect(JSON.parse(sent[0].init.body as string)).toEqual({ filePath: "/a b.mp4" });
  });

  it("encodes plugin command names and sends an empty object without arguments", async () => {
    answerWith(() => reply("json", "null"));
    await expect(invokePlugin("window", "minimize")).resolves.toBeNull();
    expect(sent[0].url).toBe("app://localhost/__ipc__/plugin%3Awindow%7Cminimize");
    expect(sent[0].init.body).toBe("{}");
  });

  it("resolves raw bodies as ArrayBuffer and byte arrays as numbers", async () => {
    answerWith(() => reply("binary", new Uint8Array([0, 1, 255])));
    const buffer = await invoke<ArrayBuffer>("mpv_render_frame", { width: 1, height: 1 });
    expect(buffer).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(buffer)]).toEqual([0, 1, 255]);
    const claimed: string[] = [];
    setTransport(
      async () => reply("binary-ref", "token-1"),
      async (token) => {
        claimed.push(token);
        return new Uint8Array([9, 8]).buffer;
      },
    );
    expect([...new Uint8Array(await invoke<ArrayBuffer>("read_waveform_window"))]).toEqual([9, 8]);
    expect(claimed).toEqual(["token-1"]);
    answerWith(() => reply("json", "[0,1,255]"));
    await expect(invoke("get_local_file_bytes", { path: "/x" })).resolves.toEqual([0, 1, 255]);
  });

  it("claims large bodies through the shell's hook, once per token", async () => {
    const shell = globalThis as { __TESSALINE_CLAIM_BODY__?: unknown };
    const held = new Map([["t1", new Uint8Array([7, 7, 7]).buffer]]);
    shell.__TESSALINE_CLAIM_BODY__ = (token: string, done: (b: ArrayBuffer | null, e?: string) => void) => {
      const body = held.get(token);
      held.delete(token);
      setTimeout(() => (body ? done(body) : done(null, "No such reply body")));
    };
    try {
      answerWith(() => reply("binary-ref", "t1"));
      expect([...new Uint8Array(await invoke<ArrayBuffer>("mpv_render_frame"))]).toEqual([7, 7, 7]);
      await expect(invoke("mpv_render_frame")).rejects.toMatchObject({
        command: "mpv_render_frame",
        message: "Failed to claim the reply body: Error: No such reply body",
      });
      delete shell.__TESSALINE_CLAIM_BODY__;
      await expect(invoke("mpv_render_frame")).rejects.toMatchObject({
        message: "Failed to claim the reply body: Error: The shell's reply channel is missing",
      });
    } finally {
      delete shell.__TESSALINE_CLAIM_BODY__;
    }
  });

  it("goes through the shell's exchange when it has one: each kind of answer and the spare buffer", async () => {
    type Done = (kind: string | null, body: string | ArrayBuffer) => void;
    const shell = globalThis as { __TESSALINE_INVOKE__?: unknown };
    const frame = new Uint8Array([1, 2, 3]).buffer;
    const answers: [string | null, string | ArrayBuffer][] = [
      ["json", '{"a":1}'],
      ["binary", frame],
      ["error", JSON.stringify({ code: "not_initialized", message: "no player" })],
      [null, "Page closed"],
    ];
    const calls: unknown[][] = [];
    shell.__TESSALINE_INVOKE__ = (command: string, args: string, done: Done, spare?: ArrayBuffer) => {
      calls.push([command, args, spare]);
      const [kind, body] = answers.shift()!;
      setTimeout(() => done(kind, body));
    };
    setTransport();
    try {
      await expect(invoke("get_settings", { n: 1 })).resolves.toEqual({ a: 1 });
      const spare = new ArrayBuffer(3);
      expect(await invoke("mpv_render_frame", {}, { reuse: spare })).toBe(frame);
      await expect(invoke("mpv_play")).rejects.toMatchObject({ code: "not_initialized", message: "no player" });
      await expect(invoke("ping")).rejects.toMatchObject({ message: "Failed to reach the native side: Page closed" });
      expect(calls).toEqual([
        ["get_settings", '{"n":1}', undefined],
        ["mpv_render_frame", "{}", spare],
        ["mpv_play", "{}", undefined],
        ["ping", "{}", undefined],
      ]);
    } finally {
      delete shell.__TESSALINE_INVOKE__;
    }
  });

  it("sends arguments already made into text as they are, over both channels", async () => {
    // Spaced, so a second JSON.stringify would show.
    const argsText = '{ "projectId": "p", "project": { "n": 0.30000000000000004 } }';
    const args = { projectId: "p", project: { n: 0.1 + 0.2 } };
    answerWith(() => reply("json", "null"));
    await invoke("save_project_record", args, { argsText });
    expect(sent[0].init.body).toBe(argsText);

    const shell = globalThis as { __TESSALINE_INVOKE__?: unknown };
    const exchanged: string[] = [];
    shell.__TESSALINE_INVOKE__ = (_c: string, text: string, done: (kind: string, body: string) => void) => {
      exchanged.push(text);
      done("json", "null");
    };
    setTransport();
    try {
      await invoke("save_project_record", args, { argsText });
      await invoke("save_project_record", args);
      expect(exchanged).toEqual([argsText, JSON.stringify(args)]);
    } finally {
      delete shell.__TESSALINE_INVOKE__;
    }
  });

  it("hands long arguments to the shell's exchange in pieces, one task each, whole surrogate pairs", async () => {
    type Done = (kind: string | null, body: string) => void;
    const shell = globalThis as { __TESSALINE_INVOKE__?: unknown; __TESSALINE_ARGS_PIECE__?: unknown };
    // The emoji straddles the first cut; the made pieces join into the text.
    const made = [
      '{"text":"' + "a".repeat(ARGS_PIECE_CHARS - 10) + "🎬" + "b".repeat(5),
      "c".repeat(ARGS_PIECE_CHARS * 2),
      '"}',
    ];
    const text = made.join("");
    const taken: { upload: number; piece: string }[] = [];
    let refuse = false;
    const invoked: [string, number | undefined][] = [];
    shell.__TESSALINE_ARGS_PIECE__ = (upload: number, piece: string) => {
      taken.push({ upload, piece });
      return !refuse;
    };
    shell.__TESSALINE_INVOKE__ = (_c: string, args: string, done: Done, _spare?: ArrayBuffer, upload?: number) => {
      invoked.push([args, upload]);
      const sent = taken.filter((t) => t.upload === upload).map((t) => t.piece);
      done("json", JSON.stringify([...sent, args].join("")));
    };
    setTransport();
    try {
      const saving = invoke("save_project_record", {}, { argsText: made });
      // The next piece waits for a task of its own, not for promise callbacks.
      for (let i = 0; i < 20; i++) await Promise.resolve();
      expect([taken.length, invoked.length]).toEqual([1, 0]);
      await expect(saving).resolves.toBe(text);
      const [[, upload]] = invoked;
      expect(typeof upload).toBe("number");
      for (const { piece } of taken) {
        expect(piece.length).toBeLessThanOrEqual(ARGS_PIECE_CHARS);
        expect(piece.codePointAt(piece.length - 1)).not.toBe(0xd83c);
      }
      // Short arguments go whole; a piece the shell did not take fails the call, which never goes out.
      await expect(invoke("save_project_record", {}, { argsText: ["{", "}"] })).resolves.toBe("{}");
      expect(invoked[1]).toEqual(["{}", undefined]);
      refuse = true;
      await expect(invoke("save_project_record", {}, { argsText: made })).rejects.toMatchObject({
        message: "Failed to reach the native side: The arguments were not received",
      });
      expect(invoked).toHaveLength(2);
    } finally {
      delete shell.__TESSALINE_INVOKE__;
      delete shell.__TESSALINE_ARGS_PIECE__;
    }
  });

  it("rejects with one error class: command, message, the player's code, the not-found flag", async () => {
    const failure = (p: Promise<unknown>) =>
      p.then(
        () => expect.fail("resolved"),
        (e: unknown) => e,
      );
    const fields = (e: unknown) => {
      expect(e).toBeInstanceOf(CommandError);
      const { command, message, code, notFound } = e as CommandError;
      return { command, message, code, notFound };
    };
    answerWith(() => reply("error", JSON.stringify("Command nope not found")));
    expect(fields(await failure(invoke("nope")))).toEqual({
      command: "nope",
      message: "Command nope not found",
      code: undefined,
      notFound: true,
    });
    answerWith(() => reply("error", JSON.stringify("Command other not found")));
    expect(fields(await failure(invoke("nope"))).notFound).toBe(false);
    answerWith(() => reply("error", JSON.stringify({ code: "not_initialized", message: "no player" })));
    expect(fields(await failure(invoke("mpv_play")))).toEqual({
      command: "mpv_play",
      message: "no player",
      code: "not_initialized",
      notFound: false,
    });
    answerWith(() => reply("error", "plain text, not JSON"));
    expect(fields(await failure(invoke("ping"))).message).toBe("plain text, not JSON");
    setTransport(async () => {
      throw new TypeError("Load failed");
    });
    expect(fields(await failure(invoke("ping"))).message).toMatch(
      /^Failed to reach the native side: TypeError: Load failed/,
    );
  });
});

describe("events", () => {
  it("delivers to listeners of that name until they unlisten", async () => {
    const seen: unknown[] = [];
    const other: unknown[] = [];
    const stop = await listen<string[]>(ShellEvent.DeepLink, (e) => seen.push([e.event, e.payload]));
    await listen("mpv:time-pos", (e) => other.push(e.payload));
    hook().event(ShellEvent.DeepLink, ["tessaline://auth/callback?code=x"]);
    stop();
    hook().event(ShellEvent.DeepLink, ["tessaline://late"]);
    expect(seen).toEqual([["deep-link://new-url", ["tessaline://auth/callback?code=x"]]]);
    expect(other).toEqual([]);
  });

  it("once fires a single time and a failing listener does not stop the others", async () => {
    const seen: number[] = [];
    await listen("waveform_progress", () => {
      throw new Error("boom");
    });
    await once<number>("waveform_progress", (e) => seen.push(e.payload));
    const origError = console.error;
    console.error = () => {};
    hook().event("waveform_progress", 1);
    hook().event("waveform_progress", 2);
    console.error = origError;
    expect(seen).toEqual([1]);
  });

  it("keeps the page's event hook fixed", () => {
    expect(() => {
      (globalThis as Record<string, unknown>).__TESSALINE_IPC__ = {};
    }).toThrow();
    expect(Object.keys(globalThis)).not.toContain("__TESSALINE_IPC__");
  });
});

describe("window", () => {
  it("closes after a close request only when no handler prevents it", async () => {
    answerWith(() => reply("json", "null"));
    let prevent = true;
    const stop = await appWindow.onCloseRequested((e) => {
      if (prevent) e.preventDefault();
    });
    hook().event(ShellEvent.CloseRequested, {});
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual([]);
    prevent = false;
    hook().event(ShellEvent.CloseRequested, {});
    await new Promise((r) => setTimeout(r, 0));
    expect(sent.map((s) => [s.url, s.init.body])).toEqual([
      ["app://localhost/__ipc__/plugin%3Awindow%7Cclose", '{"confirmed":true}'],
    ]);
    stop();
  });

  it("reports dropped files with their paths", async () => {
    const drops: unknown[] = [];
    const stop = await appWindow.onDragDropEvent((p) => drops.push(p));
    hook().event(ShellEvent.DragDrop, { paths: ["/home/me/a.mp4"], position: { x: 3, y: 4 } });
    stop();
    hook().event(ShellEvent.DragDrop, { paths: ["/ignored"], position: { x: 0, y: 0 } });
    expect(drops).toEqual([{ type: "drop", paths: ["/home/me/a.mp4"], position: { x: 3, y: 4 } }]);
  });
});

describe("convertFileSrc", () => {
  it("puts the whole path, encoded, into one address segment", () => {
    expect(convertFileSrc("/home/me/My clip #1.mp4")).toBe("asset://localhost/%2Fhome%2Fme%2FMy%20clip%20%231.mp4");
    expect(convertFileSrc("/home/me/../etc/passwd")).toBe("asset://localhost/%2Fhome%2Fme%2F..%2Fetc%2Fpasswd");
  });
});
