// Command invocation: every call is one POST to our own origin; the shell
// answers with JSON, a raw binary body, or an error value.

/** The error value of a failed command: a message, or {code, message} for the player. */
export type CommandError = string | { code: string; message: string };

export type InvokeArgs = Record<string, unknown>;

type FetchFn = (input: string, init: RequestInit) => Promise<Response>;
type ClaimFn = (token: string) => Promise<ArrayBuffer>;

const IPC_BASE = "app://localhost/__ipc__/";
let transport: FetchFn = (input, init) => fetch(input, init);

// Large raw bodies are fetched in one piece through the shell's message handler.
let claimBody: ClaimFn = (token) => {
  const handlers = (globalThis as { webkit?: { messageHandlers?: Record<string, { postMessage(m: unknown): Promise<unknown> }> } })
    .webkit?.messageHandlers;
  const handler = handlers?.tessalineBinary;
  if (!handler) return Promise.reject("The shell's reply channel is missing");
  return (handler.postMessage(token) as Promise<string>).then(base64ToArrayBuffer);
};

type FromBase64 = { fromBase64?: (text: string) => Uint8Array };

/** Decodes Base64 text to bytes. */
export function base64ToArrayBuffer(text: string): ArrayBuffer {
  const fromBase64 = (Uint8Array as unknown as FromBase64).fromBase64;
  if (fromBase64) return fromBase64(text).buffer as ArrayBuffer;
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out.buffer;
}

/** Replaces the transport (tests). */
export function setTransport(fn: FetchFn, claim?: ClaimFn): void {
  transport = fn;
  if (claim) claimBody = claim;
}

/**
 * Invokes a command by name. Resolves with the command's JSON value, or with
 * an ArrayBuffer for commands that answer a raw body; rejects with the
 * command's error value (a string or {code, message}).
 */
export async function invoke<T = unknown>(command: string, args: InvokeArgs = {}): Promise<T> {
  let response: Response;
  try {
    response = await transport(IPC_BASE + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch (cause) {
    throw `Failed to reach the native side: ${String(cause)}`;
  }
  const kind = response.headers.get("Tessaline-Reply");
  if (kind === "binary") return (await response.arrayBuffer()) as T;
  if (kind === "binary-ref") return (await claimBody(await response.text())) as T;
  const text = await response.text();
  let value: unknown;
  try {
    value = text.length === 0 ? null : JSON.parse(text);
  } catch {
    throw text.length > 0 ? text : `Command ${command} failed`;
  }
  if (kind === "json") return value as T;
  throw value as CommandError;
}
