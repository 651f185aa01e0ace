// What the development server keeps between starts in a folder of the user's
// (0700, files 0600): the test account, its id and the signing secret, and the
// refresh tokens it issued, so projects made yesterday belong to the same
// account today and a remembered session stays valid.
import { randomBytes, randomUUID } from "node:crypto";
import { chmodSync, mkdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export interface DevState {
  email: string;
  password: string;
  userId: string;
  /** The signing secret, base64url. */
  secret: string;
  refreshTokens: Record<string, string>;
}

const FILE = "account.json";

/** The kept state, or null when there is none (or it cannot be read: the server starts afresh). */
export function loadDevState(dir: string): DevState | null {
  try {
    const state = JSON.parse(readFileSync(join(dir, FILE), "utf8")) as Partial<DevState>;
    if (!state.email || !state.password || !state.userId || !state.secret) return null;
    return { ...state, refreshTokens: state.refreshTokens ?? {} } as DevState;
  } catch {
    return null;
  }
}

export function newDevState(email: string): DevState {
  // A fresh password for a new account: nothing to guess from the source.
  return {
    email,
    password: randomBytes(9).toString("base64url"),
    userId: randomUUID(),
    secret: randomBytes(32).toString("base64url"),
    refreshTokens: {},
  };
}

/** Writes the state whole (a temporary file renamed over it); the folder is made the user's alone. */
export function saveDevState(dir: string, state: DevState): void {
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  chmodSync(dir, 0o700);
  const target = join(dir, FILE);
  const temporary = `${target}.${randomBytes(6).toString("hex")}.tmp`;
  writeFileSync(temporary, JSON.stringify(state, null, 2) + "\n", { mode: 0o600, flag: "wx" });
  renameSync(temporary, target);
}
