import { afterEach, describe, expect, it, vi } from "vitest";
import type { CommandInvoker } from "../../platform/commands";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, textTrack, videoElement } from "../../editor_core/testing/fixtures";
import type { TimelineTrack } from "../../editor_core/model";
import { serializeProject } from "./project_record";
import { nextTask } from "../../platform/next_task";
import { DesktopStorageService } from "./storage_service";

afterEach(() => vi.restoreAllMocks());

type Sent = { command: string; args: unknown; argsText?: string };

function storageOverFake(): { storage: DesktopStorageService; sent: Sent[] } {
  const sent: Sent[] = [];
  const commands = (async (command: string, args: unknown, options?: { argsText?: string[] }) => {
    sent.push({ command, args, argsText: options?.argsText?.join("") });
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

  it("writes the text JSON.stringify makes of the record, save after save, tracks unchanged or not", async () => {
    const { storage, sent } = storageOverFake();
    const fancy = (id: string, i: number) =>
      cue(id, i, 1, {
        content: `${i} "quoted" \\ Ünïcødé 🎬 日本語\n\u2028`,
        transform: { scale: 1.5, position: { x: -0, y: 0.1 + 0.2 }, rotate: 0 },
        clauseGroupId: `g${i}`,
        speakerId: undefined,
      });
    const audio = {
      id: "a",
      name: "Audio",
      type: "audio",
      muted: false,
      elements: [{ ...videoElement("v1"), type: "audio", buffer: new ArrayBuffer(4) }],
    } as unknown as TimelineTrack;
    const { core } = editorWith([
      textTrack(
        "source",
        Array.from({ length: 30 }, (_, i) => fancy(`s${i}`, i)),
      ),
      textTrack(
        "translation",
        Array.from({ length: 30 }, (_, i) => fancy(`t${i}`, i)),
      ),
      mainTrack([videoElement("v0")]),
      audio,
    ]);
    core.project.updateDubbingData(() => ({ takes: { g1: [{ id: "k", nested: { deep: [1, { deeper: "🎬" }] } }] } }));
    const saveAndCompare = async () => {
      const snapshot = core.project.currentSnapshot()!;
      await storage.saveProject(snapshot);
      const expected = JSON.stringify({ projectId: snapshot.metadata.id, project: serializeProject(snapshot) });
      expect(sent.pop()!.argsText).toBe(expected);
      return JSON.parse(expected).project;
    };

    const first = await saveAndCompare();
    expect(first.tracks[3].elements[0]).not.toHaveProperty("buffer");
    // The view alone changes: every track's text is the one made before.
    core.project.setTimelineViewState({ zoomLevel: 2, scrollLeft: 10, playheadTime: 3 });
    expect((await saveAndCompare()).timelineViewState.zoomLevel).toBe(2);
    // One cue of one track changes: that track is written anew.
    core.timeline.updateElements({
      updates: [{ trackId: "translation", elementId: "t29", updates: { content: "nuevo «texto» 🎬" } }],
    });
    const edited = await saveAndCompare();
    expect(edited.tracks[1].elements[29].content).toBe("nuevo «texto» 🎬");
    expect(edited.tracks[0]).toEqual(first.tracks[0]);
  });
});
