import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorCore } from "../../editor_core/editor_core";
import { createTestApp } from "../../test/fake_app";
import { listedSummary } from "../../test/fake_platform";
import { registerFileDescriptor } from "../storage/file_descriptors";
import { createProject, serializeProject } from "../storage/project_record";
import { makeFile, type MediaAsset } from "../storage/media_storage";
import { CreationQueue, placeMedia, type CreationJob, type CreationQueueDeps } from "./creation_queue";
import { addDialogFiles } from "./dialog_files";
import { fileFromPath } from "./file_objects";
import { fitThumbnail } from "./media_import";
import { projectNameFromFileName } from "./media_kind";
import { createProjectsFromFiles } from "./project_creation";
import { createProjectStatusStore } from "./project_status_store";

afterEach(() => {
  EditorCore.reset();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const localFile = (path: string, size = 100) => {
  const name = path.split("/").pop()!;
  const file = new File([], name, { type: "", lastModified: 1 });
  registerFileDescriptor(file, { path, size, lastModified: 1 });
  return file;
};

describe("dialog files and names", () => {
  it("takes ten of twelve picked files, then refuses more; the same file is listed once", () => {
    const twelve = Array.from({ length: 12 }, (_, i) => localFile(`/m/clip${i}.mp4`));
    const first = addDialogFiles([], twelve);
    expect(first.files).toHaveLength(10);
    expect(first.toasts).toEqual(["Only 10 files are allowed"]);
    const again = addDialogFiles(first.files, [localFile("/m/other.mp4")]);
    expect(again).toEqual({ files: first.files, toasts: ["You can upload up to 10 files"] });
    const twice = addDialogFiles([], [localFile("/m/a.mp4"), localFile("/m/a.mp4")]);
    expect(twice.files).toHaveLength(1);
  });

  it("refuses a text file dropped with a video, keeping the video", () => {
    const { files, toasts } = addDialogFiles([], [localFile("/m/notes.txt"), localFile("/m/talk.mov")]);
    expect(files.map((f) => f.name)).toEqual(["talk.mov"]);
    expect(toasts).toEqual(["Only video and audio files are supported"]);
  });

  it.each([
    ["holiday.final.mp4", "holiday.final"],
    [".mp4", ".mp4"],
    ["  talk.wav ", "talk"],
    ["noext", "noext"],
  ])("names the project of %j %j", (file, name) => {
    expect(projectNameFromFileName(file)).toBe(name);
  });

  it("makes file objects from paths with the type by extension", async () => {
    const file = await fileFromPath("C:\\media\\song.OGG", async () => ({ size: 5, lastModified: 7 }));
    expect([file.name, file.type, file.lastModified]).toEqual(["song.OGG", "audio/ogg", 7]);
  });

  // A file object made from a path and one made from its stored record carry one type.
  it.each([
    ["clip.MOV", "video", "video/quicktime"],
    ["clip.webm", "video", "video/webm"],
    ["clip.mkv", "video", "video/mp4"],
    ["song.flac", "audio", "audio/flac"],
    ["song.wav", "audio", "audio/wav"],
    ["song.opus", "audio", "audio/mpeg"],
    ["still.png", "image", "image/png"],
    ["notes.txt", "image", "image/jpeg"],
    ["clip.", "video", ""],
  ] as const)("%s is %s of type %s", async (name, type, mime) => {
    const fromPath = await fileFromPath(`/m/${name}`, async () => ({ size: 1, lastModified: 1 }));
    expect(fromPath.type).toBe(mime);
    expect(makeFile({ name, type }, 1).type).toBe(mime);
  });

  it.each([
    [1920, 1080, 1280, 720],
    [4000, 1000, 1280, 320],
    [1000, 4000, 180, 720],
    [640, 480, 640, 480],
  ])("fits an image of %i x %i into %i x %i", (w, h, fw, fh) => {
    expect(fitThumbnail(w, h)).toEqual({ width: fw, height: fh });
  });
});

describe("creation", () => {
  it("a failure on the second of three new projects still enqueues the first", async () => {
    const statuses = createProjectStatusStore();
    const enqueued: CreationJob[][] = [];
    const toasts: string[] = [];
    const pending: Record<string, string> = {};
    let made = 0;
    const id = await createProjectsFromFiles(
      {
        makeProject: async (name, language, folderId) => {
          made += 1;
          if (made === 2) throw new Error("disk full");
          return createProject({ name, sourceLanguage: language, folderId });
        },
        statuses,
        setPendingTranslation: (projectId, language) => void (pending[projectId] = language),
        reloadLibrary: async () => undefined,
        enqueue: (jobs) => void enqueued.push(jobs),
        toast: (title, description) => void toasts.push(`${title}: ${description}`),
      },
      [localFile("/m/a.mp4"), localFile("/m/b.mp4"), localFile("/m/c.mp4")],
      undefined,
      "fr",
      null,
    );
    expect(id).toBeNull();
    expect(enqueued).toHaveLength(1);
    expect(enqueued[0]).toHaveLength(1);
    const first = enqueued[0][0].projectId;
    expect(enqueued[0][0].sourceLanguage).toBe("auto");
    expect(statuses.getState().projectStatuses).toEqual({ [first]: "queued" });
    expect(pending).toEqual({ [first]: "fr" });
    expect(toasts).toEqual(["Failed to create project: disk full"]);
  });

  it("no files: a toast and no project", async () => {
    const toasts: string[] = [];
    const id = await createProjectsFromFiles(
      { toast: (t: string) => void toasts.push(t) } as never,
      [],
      "en",
      null,
      null,
    );
    expect(id).toBeNull();
    expect(toasts).toEqual(["Please select at least one file"]);
  });
});

function queueWith(overrides: Partial<CreationQueueDeps> = {}) {
  const statuses = createProjectStatusStore();
  const started: string[] = [];
  const finish = new Map<string, () => void>();
  const deps: CreationQueueDeps = {
    statuses,
    importFile: async (file) =>
      ({
        id: "",
        name: file.name,
        type: "audio",
        file,
        sourcePath: `/m/${file.name}`,
        sourceStatus: "resolved",
        duration: 4,
      }) as MediaAsset,
    resolveAsset: async (asset) => ({ ...asset, id: `media-${asset.name}` }),
    saveMediaAsset: async () => undefined,
    loadProject: async (id) => ({
      ...createProject({ name: id }),
      metadata: { ...createProject({ name: id }).metadata, id },
    }),
    saveProject: async () => undefined,
    ensureWaveform: () => undefined,
    renderThumbnail: async () => null,
    reloadLibrary: async () => undefined,
    generateSubtitles: () => async (request) => {
      started.push(request.projectId);
      await new Promise<void>((resolve) => finish.set(request.projectId, resolve));
    },
    toast: () => undefined,
    ...overrides,
  };
  return { queue: new CreationQueue(deps), statuses, started, finish };
}

const jobs = (...ids: string[]) =>
  ids.map((projectId) => ({ projectId, file: localFile(`/m/${projectId}.wav`), sourceLanguage: "en" }));

describe("queue", () => {
  it("starts two workers 200 ms after enqueueing; the third starts when one ends", async () => {
    vi.useFakeTimers();
    const { queue, statuses, started, finish } = queueWith();
    queue.enqueue(jobs("p1", "p2", "p3"));
    statuses.getState().addProjects(["p1", "p2", "p3"]);
    await vi.advanceTimersByTimeAsync(199);
    expect(started).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(started).toEqual(["p1", "p2"]);
    expect(statuses.getState().projectStatuses).toEqual({ p1: "uploading", p2: "uploading", p3: "queued" });
    finish.get("p2")!();
    await vi.advanceTimersByTimeAsync(0);
    expect(started).toEqual(["p1", "p2", "p3"]);
    expect(statuses.getState().getStatus("p2")).toBeNull();
  });

  it("a stalled upload frees its worker for the next job", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const toasts: string[] = [];
    const started: string[] = [];
    const { queue } = queueWith({
      toast: (t, d) => void toasts.push(`${t}: ${d}`),
      generateSubtitles: () => async (request) => {
        started.push(request.projectId);
        if (request.projectId !== "p3")
          throw new Error("Backend request failed: upload stalled, no data moved for 60 seconds");
      },
    });
    queue.enqueue(jobs("p1", "p2", "p3"));
    await vi.advanceTimersByTimeAsync(200);
    expect(started).toEqual(["p1", "p2", "p3"]);
    expect(toasts[0]).toBe(
      "Transcription failed: Backend request failed: upload stalled, no data moved for 60 seconds",
    );
  });

  it("places audio on a new track and video on the main track with its size and rate", async () => {
    const saved: ReturnType<typeof createProject>[] = [];
    const requests: unknown[] = [];
    const { queue } = queueWith({
      importFile: async (file) =>
        ({
          id: "",
          name: file.name,
          type: "video",
          file,
          sourcePath: "/m/v.mp4",
          sourceStatus: "resolved",
          duration: 12,
          width: 1280,
          height: 720,
          fps: 25,
          audioStreamCount: 0,
        }) as MediaAsset,
      saveProject: async (p) => void saved.push(p),
      generateSubtitles: () => async (r) => void requests.push(r),
    });
    queue.enqueue(jobs("v1"));
    await vi.waitFor(() => expect(saved).toHaveLength(1), { timeout: 2000 });
    const project = saved[0];
    const main = project.tracks.find((t) => t.isMain)!;
    expect(main.elements).toMatchObject([{ type: "video", mediaId: "media-v1.wav", duration: 12, startTime: 0 }]);
    expect(project.settings).toMatchObject({
      canvasSize: { width: 1280, height: 720 },
      originalCanvasSize: { width: 1280, height: 720 },
      fps: 25,
    });
    expect(project.metadata.duration).toBe(12);
    await new Promise((r) => setTimeout(r, 10));
    expect(requests).toEqual([]); // no audio streams: no transcription
  });

  it.each([
    [
      "video",
      { type: "video", muted: false, transform: { scale: 1, position: { x: 0, y: 0 }, rotate: 0 }, opacity: 1 },
    ],
    ["audio", { type: "audio", sourceType: "upload", volume: 1, muted: false }],
  ] as const)("a placed %s element carries the creation defaults", (type, defaults) => {
    const asset = { id: "m", name: `a.${type}`, type, file: new File([], "a"), sourceStatus: "resolved", duration: 3 };
    const placed = placeMedia(createProject({ name: "p" }), asset as MediaAsset);
    const element = placed.tracks.flatMap((t) => t.elements).find((e) => e.mediaId === "m");
    expect(element).toMatchObject({ ...defaults, startTime: 0, duration: 3, trimStart: 0, trimEnd: 0 });
  });
});

describe("import through the app", () => {
  it("a probe of width 0 leaves an empty project and tells which file failed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const records = new Map<string, unknown>();
    const t = createTestApp(async (command, args) => {
      switch (command) {
        case "get_local_file_info":
          return { size: 10, lastModified: 5 };
        case "get_video_info":
          return { duration: 12, width: 0, height: 720, audioStreamCount: 1 };
        case "save_project_record":
          records.set(args.projectId as string, args.project);
          return null;
        case "load_project_summaries":
          return [...records.values()].map(listedSummary);
        default:
          return null;
      }
    });
    const file = await t.app.fileFromPath("/m/wide.mp4");
    const id = await t.app.createProjects([file], undefined, null);
    expect(id).not.toBeNull();
    await vi.waitFor(() => expect(t.toasts).toContain("Failed to process wide.mp4"), { timeout: 2000 });
    await vi.waitFor(() => expect(t.app.statuses.getState().getStatus(id!)).toBeNull());
    const stored = records.get(id!) as ReturnType<typeof serializeProject>;
    expect(stored.metadata.name).toBe("wide");
    expect(stored.tracks.flatMap((tr) => tr.elements)).toEqual([]);
    expect(t.platform.calls.some((c) => c.command === "save_media_metadata")).toBe(false);
  });
});
