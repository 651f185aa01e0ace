import { afterEach, describe, expect, it, vi } from "vitest";
import type { CommandInvoker } from "../../platform/commands";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack } from "../../editor_core/testing/fixtures";
import { nextTask } from "./sliced_json";
import { DesktopStorageService } from "./storage_service";

afterEach(() => vi.restoreAllMocks());

type Sent = { command: string; args: unknown; argsText?: string };

function storageOverFake(): { storage: DesktopStorageService; sent: Sent[] } {
  const sent: Sent[] = [];
  const commands = (async (command: string, args: unknown, options?: { argsText?: string }) => {
    sent.push({ command, args, argsText: options?.argsText });
    return null;
  }) as unknown as CommandInvoker;
  return { storage: new DesktopStorageService(commands, (p) => p), sent };
}

describe("saving a project", () => {
  it("writes the snapshot taken at the start, in slices, while edits go on", async () => {
    // Every piece runs over its slice, so the save yields between cues.
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (now += 10));
    const { storage, sent } = storageOverFake();
    const cues = Array.from({ length: 20 }, (_, i) => cue(`c${i}`, i, 1, { content: `line ${i} 日本` }));
    const { core } = editorWith([textTrack("t", cues), mainTrack()], { saveProject: (p) => storage.saveProject(p) });

    const { fps } = core.project.getActive().settings;
    const saving = core.save.flush();
    await nextTask();
    core.timeline.updateElements({ updates: [{ trackId: "t", elementId: "c19", updates: { content: "edited" } }] });
    core.timeline.updateElementStartTime({ elements: [{ trackId: "t", elementId: "c18" }], startTime: 40 });
    core.project.updateBookmarks([3]);
    core.project.updateSettings({ fps: fps * 2 });
    await nextTask();
    expect(await saving).toBe(true);

    expect(sent.map((s) => s.command)).toEqual(["save_project_record"]);
    const [{ args, argsText }] = sent;
    expect(argsText).toBe(JSON.stringify(args));
    const record = JSON.parse(argsText!).project;
    const written = record.tracks.find((t: { id: string }) => t.id === "t").elements;
    expect(written.map((c: { content: string }) => c.content)).toEqual(cues.map((c) => c.content));
    expect(written[18].startTime).toBe(18);
    expect(record.bookmarks).toEqual([]);
    expect(record.settings.fps).toBe(fps);
    // The edits are still to be written.
    expect(core.save.getIsDirty()).toBe(true);
  });
});
