// Command invocation: every call is one POST to our own origin; the shell
// answers with JSON, a raw binary body, or an error value.

/**
 * The one error of a failed invocation: the command, the native message, the
 * player's code when it sent one, and whether the shell knew no such command.
 */
export class CommandError extends Error {
  override readonly name = "CommandError";
  readonly command: string;
  readonly code: string | undefined;
  readonly notFound: boolean;

  constructor(command: string, message: string, code?: string) {
    super(message);
    this.command = command;
    this.code = code;
    this.notFound = message === `Command ${command} not found`;
  }

  /** Builds the error from the value the shell answered with. */
  static fromReply(command: string, value: unknown): CommandError {
    if (typeof value === "string") return new CommandError(command, value);
    if (value && typeof value === "object" && typeof (value as { message?: unknown }).message === "string") {
      const { message, code } = value as { message: string; code?: unknown };
      return new CommandError(command, message, typeof code === "string" ? code : undefined);
    }
    return new CommandError(command, `Command ${command} failed`);
  }
}

export type InvokeArgs = Record<string, unknown>;

type FetchFn = (input: string, init: RequestInit) => Promise<Response>;
type ClaimFn = (token: string) => Promise<ArrayBuffer>;

const IPC_BASE = "app://localhost/__ipc__/";
let transport: FetchFn = (input, init) => fetch(input, init);

// Large raw bodies are fetched in one piece through the shell's message handler.
let claimBody: ClaimFn = (token) => {
  const handlers = (
    globalThis as { webkit?: { messageHandlers?: Record<string, { postMessage(m: unknown): Promise<unknown> }> } }
  ).webkit?.messageHandlers;
  const handler = handlers?.tessalineBinary;
  if (!handler) return Promise.reject(new Error("The shell's reply channel is missing"));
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
 * an ArrayBuffer for commands that answer a raw body; rejects with a
 * `CommandError`.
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
    throw new CommandError(command, `Failed to reach the native side: ${String(cause)}`);
  }
  const kind = response.headers.get("Tessaline-Reply");
  if (kind === "binary") return (await response.arrayBuffer()) as T;
  if (kind === "binary-ref") {
    const token = await response.text();
    try {
      return (await claimBody(token)) as T;
    } catch (cause) {
      throw new CommandError(command, `Failed to claim the reply body: ${String(cause)}`);
    }
  }
  const text = await response.text();
  let value: unknown;
  try {
    value = text.length === 0 ? null : JSON.parse(text);
  } catch {
    throw CommandError.fromReply(command, text.length > 0 ? text : null);
  }
  if (kind === "json") return value as T;
  throw CommandError.fromReply(command, value);
}
