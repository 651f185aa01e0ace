// The editor core on the real commands (tessaline-invoke in session mode),
// reached through the same port the services hand it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { EditorCore } from "../../editor_core/editor_core";
import type { Project, TextElement } from "../../editor_core/model";
import { fakeMedia, fakeTrackMap } from "../../editor_core/testing/editor_harness";
import { mainTrack, project, textTrack } from "../../editor_core/testing/fixtures";
import { createEditorPort } from "../../services/editor_port";
import { createCommandInvoker } from "../../services/native_commands";
import { DesktopStorageService } from "../../services/storage/storage_service";

import { fullCue } from "./full_cue";
import { openInvokeSession, type InvokeSession } from "./invoke_platform";

describe("editor core on the real commands", () => {
  let session: InvokeSession;

  beforeAll(async () => {
    session = await openInvokeSession();
    await session.platform.invoke("set_current_user", { userId: "editor_test" });
    await session.platform.invoke("ensure_filesystem_layout");
  });

  afterAll(async () => {
    await session?.close();
  });

  it("merges, undoes and redoes a cue edit and autosaves about 800 ms after the last edit", async () => {
    const port = createEditorPort(session.platform);
    const storage = new DesktopStorageService(createCommandInvoker(session.platform), (path) => path);
    const core = new EditorCore({
      port,
      storage: { saveProject: (p) => storage.saveProject(p) },
      media: fakeMedia(),
      trackMap: fakeTrackMap(),
      toast: () => {},
      createAudioContext: () => ({}) as AudioContext,
    });
    core.project.setActiveProject(
      project([textTrack("t", [fullCue("a", 0, 1, "Hello"), fullCue("b", 1, 1, "world")]), mainTrack()]),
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
    let stored: Project | null = null;
    while (!stored && Date.now() - lastEdit < 3000) {
      stored = await storage.loadProject("p1");
      if (!stored) await new Promise((r) => setTimeout(r, 25));
    }
    const savedAfter = Date.now() - lastEdit;
    expect(stored?.metadata.id).toBe("p1");
    expect(stored?.tracks[0].elements.map((e) => (e as TextElement).content)).toEqual(["Hello world"]);
    expect(savedAfter).toBeGreaterThanOrEqual(750);
    expect(savedAfter).toBeLessThan(1500);
    core.dispose();
  });
});
