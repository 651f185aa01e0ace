import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../model";
import { editorWith } from "../testing/editor_harness";
import { cue, mainTrack, textTrack } from "../testing/fixtures";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const edit = (core: ReturnType<typeof editorWith>["core"], text: string) =>
  core.timeline.updateElements({ updates: [{ trackId: "t", elementId: "a", updates: { content: text } }] });

describe("SaveManager", () => {
  it("saves fifteen edits 100 ms apart once, 800 ms after the last, with the live cues", async () => {
    const { core, saved } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    await vi.advanceTimersByTimeAsync(1000);
    saved.length = 0;
    for (let i = 0; i < 15; i++) {
      edit(core, `v${i}`);
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(699);
    expect(saved).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(saved).toHaveLength(1);
    expect((saved[0].tracks[0].elements[0] as { content: string }).content).toBe("v14");
    expect(saved[0].metadata.duration).toBe(1);
    expect(core.save.getIsDirty()).toBe(false);
  });

  it("writes nothing after opening a project, and the first edit once", async () => {
    const { core, saved } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(saved).toHaveLength(0);
    expect(core.save.getIsDirty()).toBe(false);
    edit(core, "one");
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(1);
  });

  it("an edit during a running save leads to exactly one more save", async () => {
    let release: () => void = () => {};
    const saved: Project[] = [];
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()], {
      saveProject: (p) =>
        new Promise((resolve) => {
          saved.push(p);
          release = resolve;
        }),
    });
    await vi.advanceTimersByTimeAsync(800);
    release();
    await vi.advanceTimersByTimeAsync(0);
    saved.length = 0;
    edit(core, "one");
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(1);
    edit(core, "two");
    edit(core, "three");
    await vi.advanceTimersByTimeAsync(2000);
    expect(saved).toHaveLength(1);
    expect(core.save.getIsDirty()).toBe(true);
    release();
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(2);
    expect((saved[1].tracks[0].elements[0] as { content: string }).content).toBe("three");
    release();
    await vi.advanceTimersByTimeAsync(5000);
    expect(saved).toHaveLength(2);
    expect(core.save.getIsDirty()).toBe(false);
  });

  it("keeps a failed save dirty, shows one toast and tries again on the next change", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let fail = true;
    const saved: Project[] = [];
    const { core, toasts } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()], {
      saveProject: async (p) => {
        if (fail) throw "Failed to acquire storage lock";
        saved.push(p);
      },
    });
    edit(core, "one");
    await vi.advanceTimersByTimeAsync(800);
    edit(core, "two");
    await vi.advanceTimersByTimeAsync(800);
    expect(core.save.getIsDirty()).toBe(true);
    expect(toasts).toEqual(["Failed to save project"]);
    fail = false;
    edit(core, "three");
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(1);
    expect(core.save.getIsDirty()).toBe(false);
  });

  it("flush during a running autosave waits for it, then writes the edit made meanwhile", async () => {
    const releases: (() => void)[] = [];
    const saved: Project[] = [];
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()], {
      saveProject: (p) =>
        new Promise((resolve) => {
          saved.push(p);
          releases.push(resolve);
        }),
    });
    edit(core, "before");
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(1);
    edit(core, "typed at exit");
    let result: boolean | null = null;
    void core.save.flush().then((ok) => (result = ok));
    await vi.advanceTimersByTimeAsync(0);
    // Not a second write beside the running one: the two could land in either order.
    expect(saved).toHaveLength(1);
    expect(result).toBeNull();
    releases[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(saved).toHaveLength(2);
    expect((saved[1].tracks[0].elements[0] as { content: string }).content).toBe("typed at exit");
    releases[1]();
    await vi.advanceTimersByTimeAsync(0);
    expect(result).toBe(true);
    expect(core.save.getIsDirty()).toBe(false);
  });

  it("flush reports a failed write and leaves the project dirty without retrying on its own", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let writes = 0;
    const { core } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()], {
      saveProject: async () => {
        writes++;
        throw "Failed to acquire storage lock";
      },
    });
    edit(core, "x");
    expect(await core.save.flush()).toBe(false);
    expect(core.save.getIsDirty()).toBe(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(writes).toBe(1);
  });

  it("a bookmark change is saved like any edit", async () => {
    const { core, saved } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    await vi.advanceTimersByTimeAsync(1000);
    saved.length = 0;
    core.timeline.toggleBookmark({ time: 2 });
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(1);
    expect(saved[0].bookmarks).toEqual([2]);
  });

  it("holds changes while paused and saves them on resume", async () => {
    const { core, saved } = editorWith([textTrack("t", [cue("a", 0, 1)]), mainTrack()]);
    await vi.advanceTimersByTimeAsync(1000);
    saved.length = 0;
    core.save.pause();
    edit(core, "x");
    await vi.advanceTimersByTimeAsync(1000);
    expect(saved).toHaveLength(0);
    core.save.markDirty(true);
    core.save.resume();
    await vi.advanceTimersByTimeAsync(800);
    expect(saved).toHaveLength(1);
  });
});

describe("ProjectManager", () => {
  it("snaps bookmarks to frames and toggles them", () => {
    const { core } = editorWith();
    core.timeline.toggleBookmark({ time: 1.013 });
    core.timeline.toggleBookmark({ time: 0.4 });
    expect(core.project.getBookmarks()).toEqual([0.4, 1]);
    expect(core.timeline.isBookmarked({ time: 0.99 })).toBe(true);
    core.timeline.toggleBookmark({ time: 1.01 });
    expect(core.project.getBookmarks()).toEqual([0.4]);
  });

  it.each([0, -1, Number.NaN])("snaps bookmarks on a 30 fps grid at fps %s and toggles them off", (fps) => {
    const { core } = editorWith();
    core.project.updateSettings({ fps }, false);
    core.timeline.toggleBookmark({ time: 1.01 });
    expect(core.project.getBookmarks()).toEqual([1]);
    core.timeline.toggleBookmark({ time: 0.99 });
    expect(core.project.getBookmarks()).toEqual([]);
  });

  it("answers defaults without a project and fails getActive", () => {
    const { core } = editorWith();
    core.project.setActiveProject(null);
    expect(core.project.getTracks()).toEqual([]);
    expect(core.project.getTimelineViewState()).toEqual({ zoomLevel: 1, scrollLeft: 0, playheadTime: 0 });
    expect(() => core.project.getActive()).toThrow("No active project");
  });
});
