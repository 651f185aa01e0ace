// Storage services over the real commands.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createServices, type Services } from "../../services";
import { createPersistedStore } from "../../services/storage/persisted_store";
import records from "../fixtures/project_records.json";
import { openInvokeSession, type InvokeSession } from "./invoke_platform";

let session: InvokeSession;
let services: Services;
let media: string;

beforeAll(async () => {
  session = await openInvokeSession();
  services = createServices(session.platform);
  await services.userScope.setCurrentUser("user-1");
  await services.subtitleStores.jobs.setUser("user-1");
  await services.userScope.ensureLayout();
  media = mkdtempSync(join(tmpdir(), "tl-media-"));
});

afterAll(async () => {
  await session.close();
  rmSync(media, { recursive: true, force: true });
});

const commandsSince = (from: number) => session.platform.calls.slice(from).map((c) => c.command);

describe("storage over the real commands", () => {
  it("saves a frozen v3 record and loads it back as version 9", async () => {
    const v3 = (records as Record<string, { metadata: { id: string } }>)["3"];
    await services.commands("save_project_record", { projectId: v3.metadata.id, project: v3 as never });
    const project = await services.storage.loadProject(v3.metadata.id);
    expect(project?.version).toBe(9);
    await services.storage.saveProject(project!);
    const again = await services.commands("load_project_record", { projectId: v3.metadata.id });
    expect((again as { version: number }).version).toBe(9);
    const [summary] = await services.storage.loadAllProjectSummaries();
    expect(summary.name).toBe("Interview");
    expect(summary.hasThumbnail).toBe(false);
    await services.storage.saveProject({
      ...project!,
      metadata: { ...project!.metadata, thumbnail: "data:image/jpeg;base64,QQ==" },
    });
    const [pictured] = await services.storage.loadAllProjectSummaries();
    expect(pictured).toMatchObject({ name: "Interview", hasThumbnail: true });
    expect(await services.storage.loadProjectThumbnail(v3.metadata.id)).toBe("data:image/jpeg;base64,QQ==");
  });

  it("an unchanged media record writes nothing; a changed file is written once", async () => {
    const wav = join(media, "tone.wav");
    execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=d=0.5", "-y", wav]);
    const resolved = await services.userScope.resolveSource(wav);
    const file = new File([], "tone.wav");
    const { registerFileDescriptor } = await import("../../services/storage/file_descriptors");
    registerFileDescriptor(file, { path: wav, size: resolved.size, lastModified: resolved.lastModified });
    await services.storage.saveMediaAsset("p1", {
      id: "m1",
      name: "tone.wav",
      type: "audio",
      sourceStatus: "resolved",
      waveformStatus: "ready",
      file,
    });
    let from = session.platform.calls.length;
    const asset = await services.storage.loadMediaAsset("p1", "m1");
    expect(asset?.sourceStatus).toBe("resolved");
    expect(commandsSince(from)).toEqual(["load_media_metadata", "resolve_source_media"]);

    execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=d=1", "-y", wav]);
    from = session.platform.calls.length;
    const grown = await services.storage.loadMediaAsset("p1", "m1");
    expect(grown?.waveformStatus).toBe("pending");
    expect(commandsSince(from)).toEqual(["load_media_metadata", "resolve_source_media", "save_media_metadata"]);
    expect(statSync(wav).size).toBeGreaterThan(resolved.size);
  });

  it("preferences survive a restart; an unchanged store writes nothing", async () => {
    const make = () =>
      createPersistedStore<{ theme: string; set(t: string): void }, { theme: string }>(
        services.preferences,
        (set) => ({ theme: "light", set: (theme) => set({ theme }) }),
        { name: "panel-sizes", partialize: (s) => ({ theme: s.theme }) },
      );
    const store = make();
    await store.hydrated;
    store.getState().set("dark");
    await new Promise((r) => setTimeout(r, 50));
    await session.restart();
    const from = session.platform.calls.length;
    const again = make();
    await again.hydrated;
    expect(again.getState().theme).toBe("dark");
    again.getState().set("dark");
    await new Promise((r) => setTimeout(r, 50));
    expect(commandsSince(from)).toEqual(["get_preference"]);
    const file = readFileSync(join(session.home, "data/com.tessaline.desktop/preferences.json"), "utf8");
    expect(file).toContain("tessaline:panel-sizes");
  });
});
