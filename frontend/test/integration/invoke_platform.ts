// A platform whose commands run in the real program's command tool
// (tessaline-invoke --session), one request at a time, in its own home.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { CommandError } from "../../platform/ipc";
import type { CommandInvoker } from "../../platform/commands";
import { fakePlatform, type FakePlatform } from "../fake_platform";

const TOOL = process.env.TESSALINE_INVOKE ?? resolve(process.cwd(), "../build/tools/tessaline-invoke");

export interface InvokeSession {
  platform: FakePlatform;
  home: string;
  restart(): Promise<void>;
  close(): Promise<void>;
}

function start(home: string) {
  const child: ChildProcessWithoutNullStreams = spawn(TOOL, ["--session"], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_CONFIG_HOME: join(home, "config"),
    },
  });
  const lines = createInterface({ input: child.stdout });
  const waiting: ((line: string) => void)[] = [];
  const events: { event: string; payload: unknown }[] = [];
  lines.on("line", (line) => {
    const parsed = JSON.parse(line);
    if (parsed && typeof parsed === "object" && "event" in parsed && "payload" in parsed) events.push(parsed);
    else waiting.shift()?.(line);
  });
  return { child, waiting, events };
}

export async function openInvokeSession(): Promise<InvokeSession> {
  const home = mkdtempSync(join(tmpdir(), "tl-invoke-"));
  let proc = start(home);
  let queue: Promise<unknown> = Promise.resolve();

  const call = (command: string, args: Record<string, unknown>) =>
    new Promise<unknown>((resolveReply, reject) => {
      proc.waiting.push((line) => {
        const reply = JSON.parse(line);
        if (reply && typeof reply === "object" && !Array.isArray(reply)) {
          if ("error" in reply && Object.keys(reply).length === 1) {
            reject(CommandError.fromReply(command, reply.error));
            return;
          }
          if ("binary" in reply && Object.keys(reply).length === 1) {
            resolveReply(Uint8Array.from(Buffer.from(reply.binary, "base64")).buffer);
            return;
          }
        }
        resolveReply(reply);
      });
      proc.child.stdin.write(JSON.stringify({ cmd: command, args }) + "\n");
    });

  const platform = fakePlatform((command, args) => {
    const next = queue.then(() => call(command, args));
    queue = next.catch(() => undefined);
    return next;
  });

  const stop = async () => {
    await queue;
    proc.child.stdin.end();
    if (proc.child.exitCode === null) await new Promise((r) => proc.child.once("exit", r));
  };
  return {
    platform,
    home,
    async restart() {
      await stop();
      proc = start(home);
    },
    async close() {
      await stop();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Commands spread over several sessions, so that concurrent requests really overlap; each call goes to the least busy. */
export function pooledInvoker(sessions: InvokeSession[]): CommandInvoker {
  const busy = sessions.map(() => 0);
  return ((command: string, args: Record<string, unknown>) => {
    const i = busy.indexOf(Math.min(...busy));
    busy[i] += 1;
    return sessions[i].platform.invoke(command, args).finally(() => (busy[i] -= 1));
  }) as CommandInvoker;
}
