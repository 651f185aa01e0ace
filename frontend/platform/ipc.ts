// Command invocation: every call is one POST to our own origin; the shell
// answers with JSON, a raw binary body, or an error value.

/** The error value of a failed command: a message, or {code, message} for the player. */
export type CommandError = string | { code: string; message: string };

export type InvokeArgs = Record<string, unknown>;

type FetchFn = (input: string, init: RequestInit) => Promise<Response>;

const IPC_BASE = "app://localhost/__ipc__/";
let transport: FetchFn = (input, init) => fetch(input, init);

/** Replaces the transport (tests). */
export function setTransport(fn: FetchFn): void {
  transport = fn;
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
