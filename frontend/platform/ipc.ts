// Command invocation: in the program every call is one exchange with the
// shell through its web process extension; elsewhere (and in tests) one POST
// to our own origin. The shell answers with JSON, a raw binary body, or an
// error value.
import { nextTask } from "./next_task";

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

export interface InvokeOptions {
  /**
   * A raw answer the caller no longer needs (a frame already drawn). A raw
   * body of the same length may be read into it in place of a fresh buffer,
   * which saves the page a large allocation per frame; the caller must not
   * keep using it.
   */
  reuse?: ArrayBuffer;
  /**
   * The arguments already made into JSON text (equal to JSON.stringify of
   * `args`), whole or as pieces that join into it, sent as they are: a caller
   * with megabytes of arguments makes the text in slices and spares the page
   * a second pass.
   */
  argsText?: string | readonly string[];
}

/**
 * Arguments longer than this reach the shell's exchange in pieces of at most
 * this many characters, one task each, so that no task of the page converts
 * and copies megabytes.
 */
export const ARGS_PIECE_CHARS = 256 * 1024;

type FetchFn = (input: string, init: RequestInit) => Promise<Response>;
type ClaimFn = (token: string) => Promise<ArrayBuffer>;

const IPC_BASE = "app://localhost/__ipc__/";
let transport: FetchFn = (input, init) => fetch(input, init);

type ClaimHook = (token: string, done: (body: ArrayBuffer | null, error?: string) => void) => void;
// The extension's exchange: done(kind, body) with the reply's kind and its
// JSON text or ArrayBuffer, or (null, reason) when the exchange failed.
// With `upload`, the arguments are the pieces handed over under that number
// before, then `args`.
type ExchangeHook = (
  command: string,
  args: string,
  done: (kind: string | null, body: string | ArrayBuffer) => void,
  spare?: ArrayBuffer,
  upload?: number,
) => void;
// Takes one piece of an upload; false when it did not (the upload is dropped).
type PieceHook = (upload: number, piece: string) => boolean;
type Exchanged = { kind: string | null; body: string | ArrayBuffer };
let exchangeThroughShell = true;

// Large raw bodies are claimed by their one-time token through the shell's
// web process extension, which hands them over as an ArrayBuffer.
const claimThroughShell: ClaimFn = (token) => {
  const hook = (globalThis as { __TESSALINE_CLAIM_BODY__?: ClaimHook }).__TESSALINE_CLAIM_BODY__;
  if (!hook) return Promise.reject(new Error("The shell's reply channel is missing"));
  return new Promise((resolve, reject) =>
    hook(token, (body, error) => (body ? resolve(body) : reject(new Error(error ?? "No such reply body")))),
  );
};
let claimBody = claimThroughShell;

/**
 * Replaces the transport and, unless given, puts back the shell's claim
 * (tests). Without a transport, invocations go back to the shell's exchange.
 */
export function setTransport(fn?: FetchFn, claim: ClaimFn = claimThroughShell): void {
  transport = fn ?? ((input, init) => fetch(input, init));
  claimBody = claim;
  exchangeThroughShell = fn === undefined;
}

function exchangeHook(): ExchangeHook | undefined {
  if (!exchangeThroughShell) return undefined;
  return (globalThis as { __TESSALINE_INVOKE__?: ExchangeHook }).__TESSALINE_INVOKE__;
}

let lastUpload = 0;

// The text cut into pieces of at most `max` characters, never between the
// two halves of a surrogate pair.
function* cut(pieces: readonly string[], max: number): Generator<string> {
  for (const piece of pieces) {
    let at = 0;
    while (piece.length - at > max) {
      let end = at + max;
      const unit = piece.charCodeAt(end - 1);
      if (unit >= 0xd800 && unit <= 0xdbff) end -= 1;
      yield piece.slice(at, end);
      at = end;
    }
    if (at < piece.length) yield piece.slice(at);
  }
}

/**
 * Hands all but the last piece of a long text to the shell, one task each,
 * and answers the upload's number and the last piece (which goes with the
 * invocation), or the reason the shell did not take a piece.
 */
async function upload(pieces: readonly string[], hook: PieceHook): Promise<{ number: number; last: string } | string> {
  const number = (lastUpload = (lastUpload + 1) % 0x1_0000_0000);
  let held: string | null = null;
  for (const piece of cut(pieces, ARGS_PIECE_CHARS)) {
    if (held !== null) {
      if (!hook(number, held)) return "The arguments were not received";
      await nextTask();
    }
    held = piece;
  }
  return { number, last: held ?? "" };
}

// Sends the invocation through the extension: long arguments go ahead in pieces.
async function exchangeArgs(
  exchange: ExchangeHook,
  command: string,
  args: InvokeArgs,
  options: InvokeOptions,
): Promise<Exchanged> {
  const text = options.argsText ?? JSON.stringify(args);
  const pieces = typeof text === "string" ? [text] : text;
  const hook = (globalThis as { __TESSALINE_ARGS_PIECE__?: PieceHook }).__TESSALINE_ARGS_PIECE__;
  const length = pieces.reduce((sum, piece) => sum + piece.length, 0);
  if (!hook || length <= ARGS_PIECE_CHARS) {
    const whole = pieces.length === 1 ? pieces[0] : pieces.join("");
    return new Promise((resolve) => exchange(command, whole, (kind, body) => resolve({ kind, body }), options.reuse));
  }
  const sent = await upload(pieces, hook);
  if (typeof sent === "string") return { kind: null, body: sent };
  return new Promise((resolve) =>
    exchange(command, sent.last, (kind, body) => resolve({ kind, body }), options.reuse, sent.number),
  );
}

// Reads an answer whose kind the shell named: "json", "binary" or an error.
function settle<T>(command: string, kind: string | null, text: string): T {
  let value: unknown;
  try {
    value = text.length === 0 ? null : JSON.parse(text);
  } catch {
    throw CommandError.fromReply(command, text.length > 0 ? text : null);
  }
  if (kind === "json") return value as T;
  throw CommandError.fromReply(command, value);
}

/**
 * Invokes a command by name. Resolves with the command's JSON value, or with
 * an ArrayBuffer for commands that answer a raw body; rejects with a
 * `CommandError`.
 */
export async function invoke<T = unknown>(
  command: string,
  args: InvokeArgs = {},
  options: InvokeOptions = {},
): Promise<T> {
  const exchange = exchangeHook();
  if (exchange) {
    const { kind, body } = await exchangeArgs(exchange, command, args, options);
    if (kind === null) throw new CommandError(command, `Failed to reach the native side: ${String(body)}`);
    if (body instanceof ArrayBuffer) return body as T;
    return settle<T>(command, kind, body);
  }
  let response: Response;
  try {
    response = await transport(IPC_BASE + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body:
        typeof options.argsText === "object" ? options.argsText.join("") : (options.argsText ?? JSON.stringify(args)),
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
  return settle<T>(command, kind, await response.text());
}
