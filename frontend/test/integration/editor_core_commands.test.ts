// The editor core on the real commands: tessaline-invoke in session mode
// stands in for the shell, with a data folder of its own.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { EditorCore } from "../../editor_core/editor_core";
import type { NativePort } from "../../editor_core/native_port";
import { fakeMedia, fakeTrackMap } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, project, textTrack } from "../../editor_core/testing/fixtures";

const INVOKE = process.env.TESSALINE_INVOKE ?? resolve(__dirname, "../../../build/tools/tessaline-invoke");

class SessionPort implements NativePort {
  private pending: ((line: string) => void)[] = [];

  constructor(private readonly child: ChildProcessWithoutNullStreams) {
    createInterface({ input: child.stdout }).on("line", (line) => {
      if (line.startsWith('{"event"')) return;
      this.pending.shift()?.(line);
    });
  }

  invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return new Promise((resolveReply, reject) => {
      this.pending.push((line) => {
        const reply = JSON.parse(line);
        if (reply && typeof reply === "object" && "error" in reply) reject(reply.error);
        else resolveReply(reply as T);
      });
      this.child.stdin.write(JSON.stringify({ cmd: command, args }) + "\n");
    });
  }

  async listen(): Promise<() => void> {
    return () => {};
  }
}

const available = process.env.TESSALINE_INVOKE !== undefined || existsSync(INVOKE);

describe.skipIf(!available)("editor core on the real commands", () => {
  let dataHome: string;
  let child: ChildProcessWithoutNullStreams;
  let port: SessionPort;

  beforeAll(async () => {
    dataHome = mkdtempSync(join(tmpdir(), "tessaline-editor-core-"));
    child = spawn(INVOKE, ["--session"], { env: { ...process.env, XDG_DATA_HOME: dataHome, HOME: dataHome } });
    port = new SessionPort(child);
    await port.invoke("set_current_user", { userId: "editor_test" });
    await port.invoke("ensure_filesystem_layout");
  });

  afterAll(() => {
    child?.stdin.end();
    child?.kill();
    rmSync(dataHome, { recursive: true, force: true });
  });

  function recordFiles(): string[] {
    const found: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (name === "p1.json" || name.startsWith("p1.")) found.push(path);
      }
    };
    walk(dataHome);
    return found;
  }

  it("merges, undoes and redoes a cue edit and autosaves about 800 ms after the last edit", async () => {
    const core = new EditorCore({
      port,
      storage: { saveProject: (p) => port.invoke("save_project_record", { projectId: p.metadata.id, project: p }) },
      media: fakeMedia(),
      trackMap: fakeTrackMap(),
      toast: () => {},
      createAudioContext: () => ({}) as AudioContext,
    });
    core.project.setActiveProject(
      project([
        textTrack("t", [
          cue("a", 0, 1, { content: "Hello", clauseGroupId: "g1" }),
          cue("b", 1, 1, { content: "world", clauseGroupId: "g1" }),
        ]),
        mainTrack(),
      ]),
    );
    const result = await core.cueEdits.edit("t", (elements) =>
      core.native.mergeCueDown({ elements, targetCueId: "a" }),
    );
    expect(result.ok).toBe(true);
    expect(core.subtitle.getCuesForTrack("t").map((c) => [c.content, c.duration])).toEqual([["Hello world", 2]]);
    core.command.undo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["Hello", "world"]);
    core.command.redo();
    expect(core.subtitle.getCuesForTrack("t").map((c) => c.content)).toEqual(["Hello world"]);

    const lastEdit = Date.now();
    let saved: string | null = null;
    let savedAt = 0;
    while (Date.now() - lastEdit < 3000) {
      const stored = await port.invoke<{ tracks: { elements: { content: string }[] }[] } | null>(
        "load_project_record",
        { projectId: "p1" },
      );
      if (stored) {
        saved = stored.tracks[0].elements.map((e) => e.content).join("|");
        savedAt = Date.now();
        break;
      }
      await new Promise((r) => setTimeout(r, 25));
    }
    expect(saved).toBe("Hello world");
    expect(savedAt - lastEdit).toBeGreaterThanOrEqual(750);
    expect(savedAt - lastEdit).toBeLessThan(1500);
    expect(recordFiles().length).toBeGreaterThan(0);
    expect(JSON.parse(readFileSync(recordFiles()[0], "utf8")).metadata.id).toBe("p1");
    core.dispose();
  });
});
