// Test doubles of the subtitle pipeline's outside: a scripted backend behind
// the request commands, small stand-ins for the native text commands, and a
// service built on them.
import { createStore, type StoreApi } from "zustand/vanilla";
import { CommandError } from "../../../platform";
import type { CommandInvoker, TimedTokenInput } from "../../../platform/commands";
import { EditorCore } from "../../../editor_core/editor_core";
import type { Project } from "../../../editor_core/model";
import { subtitleJobsCreator, type SubtitleJobsState } from "../../../editor_core/stores/subtitle_jobs";
import {
  subtitleSegmentationCreator,
  type SubtitleSegmentationState,
} from "../../../editor_core/stores/subtitle_segmentation";
import { subtitleStyleCreator, type SubtitleStyleState } from "../../../editor_core/stores/subtitle_style";
import { fakeMedia, fakePort } from "../../../editor_core/testing/editor_harness";
import { BackendJobService } from "../backend_jobs";
import type { SubtitleDeps } from "../subtitle_context";
import { SubtitleService } from "../subtitle_service";

export type Route = (body: unknown, path: string) => unknown;

export interface FakeBackend {
  /** Handlers by "METHOD path"; a thrown string or Error fails the request with that text. */
  routes: Map<string, Route>;
  requests: { method: string; path: string; body: unknown; timeoutSeconds?: number }[];
  uploads: { path: string; manifest: Record<string, unknown>; filePath: string }[];
  on(key: string, route: Route): void;
}

export function fakeBackend(): FakeBackend {
  const routes = new Map<string, Route>();
  return {
    routes,
    requests: [],
    uploads: [],
    on(key, route) {
      routes.set(key, route);
    },
  };
}

/** A seeded generator (mulberry32), for jitter that repeats. */
export function seededRandom(seed = 42): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const words = (text: string) => text.split(/\s+/).filter(Boolean);

/** Cuts words into `count` pieces (fewer when there are fewer words). */
export function cutWords(text: string, count: number): string[] {
  const list = words(text);
  if (list.length === 0 || count <= 0) return [];
  const n = Math.min(count, list.length);
  const out: string[] = [];
  for (let k = 0; k < n; k++)
    out.push(list.slice(Math.floor((k * list.length) / n), Math.floor(((k + 1) * list.length) / n)).join(" "));
  return out;
}

/**
 * Stand-ins for the engine: a block per sentence (a word ending in "."), each
 * its own clause group with a new id; texts join with a blank, translations
 * cut at sentence ends.
 */
let blockIds = 0;

export function fakeEngine(command: string, args: Record<string, unknown>): unknown {
  switch (command) {
    case "join_cue_texts":
      return (args.texts as string[]).filter((t) => t !== "").join(" ");
    case "segment_translation_text": {
      const text = String(args.translatedText);
      const parts = text.split(/(?<=\.)\s+/).filter(Boolean);
      return parts.length > 0 ? parts : [text];
    }
    case "align_text_to_count":
      return cutWords(String(args.text), Number(args.targetCount));
    case "build_subtitle_blocks_from_timed_tokens": {
      const tokens = (args.tokens as TimedTokenInput[]).filter((t) => t.type === "word");
      const blocks: unknown[] = [];
      let current: TimedTokenInput[] = [];
      const flush = () => {
        if (current.length === 0) return;
        const index = blocks.length;
        blocks.push({
          lines: [current.map((t) => t.token).join(" ")],
          startTime: current[0].start,
          endTime: current[current.length - 1].end,
          sentenceIndex: index,
          clauseGroupIndex: index,
          clauseGroupId: `block-${++blockIds}`,
          ...(current[0].speakerId ? { speakerId: current[0].speakerId } : {}),
        });
        current = [];
      };
      for (const t of tokens) {
        current.push(t);
        if (t.token.endsWith(".")) flush();
      }
      flush();
      return blocks;
    }
  }
  return undefined;
}

/** Word tokens of sentences, one second per word from `start`. */
export function tokensOf(text: string, start = 0): TimedTokenInput[] {
  return words(text).map((token, i) => ({
    token,
    type: "word",
    start: start + i,
    end: start + i + 1,
    confidence: 1,
    rawType: "word",
  }));
}

export interface Harness {
  backend: FakeBackend;
  commands: CommandInvoker & { calls: { command: string; args: Record<string, unknown> }[] };
  /** Native commands other than the engine's and the requests: by name. */
  native: Map<string, (args: Record<string, unknown>) => unknown>;
  jobs: StoreApi<SubtitleJobsState> & { hydrated?: Promise<void> };
  stored: Map<string, Project>;
  storedMedia: Map<string, Record<string, unknown>>;
  service: SubtitleService;
  channels: { jobId: string; onChange(): void; onStatus(status: string): void; removed: boolean }[];
  editor: EditorCore | null;
  openEditor(project: Project): EditorCore;
  sleeps: number[];
  token: string | null;
  ctxBackend(): BackendJobService;
}

export function subtitleHarness(options: { sleep?: boolean } = {}): Harness {
  const backend = fakeBackend();
  const native = new Map<string, (args: Record<string, unknown>) => unknown>();
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const h = {} as Harness;
  const invoke = async (command: string, args: Record<string, unknown>) => {
    calls.push({ command, args });
    try {
      if (command === "backend_json_request") {
        const { method, path, body, timeoutSeconds } = args as {
          method: string;
          path: string;
          body: unknown;
          timeoutSeconds?: number;
        };
        backend.requests.push({ method, path, body, timeoutSeconds });
        const route = backend.routes.get(`${method} ${path}`);
        if (!route) throw `no route ${method} ${path}`;
        return (await route(body, path)) ?? null;
      }
      if (command === "post_backend_form_data") {
        const { path, payload } = args as {
          path: string;
          payload: { fields: { manifest: string }; file: { filePath: string } };
        };
        backend.uploads.push({ path, manifest: JSON.parse(payload.fields.manifest), filePath: payload.file.filePath });
        return null;
      }
      const handler = native.get(command);
      if (handler) return await handler(args);
      const engine = fakeEngine(command, args);
      if (engine !== undefined) return engine;
      if (command === "save_word_timing_artifact" || command === "load_word_timing_artifact") return null;
      throw `unexpected command ${command}`;
    } catch (error) {
      throw error instanceof CommandError ? error : CommandError.fromReply(command, String(error));
    }
  };
  const commands = Object.assign(invoke as CommandInvoker, { calls });
  const jobs = createStore<SubtitleJobsState>()(subtitleJobsCreator);
  const stored = new Map<string, Project>();
  const storedMedia = new Map<string, Record<string, unknown>>();
  const channels: Harness["channels"] = [];
  const sleeps: number[] = [];
  const media = fakeMedia();
  const deps: SubtitleDeps = {
    commands,
    backend: new BackendJobService({
      commands,
      baseUrl: () => "http://127.0.0.1:9",
      accessToken: async () => h.token,
    }),
    jobs,
    segmentation: createStore<SubtitleSegmentationState>()(subtitleSegmentationCreator),
    style: createStore<SubtitleStyleState>()(subtitleStyleCreator),
    storage: {
      loadProject: async (id) => structuredClone(stored.get(id) ?? null),
      saveProject: async (p) => void stored.set(p.metadata.id, structuredClone(p)),
      loadMediaAsset: async (projectId, id) => (storedMedia.get(`${projectId}:${id}`) as never) ?? null,
      saveMediaAsset: async (projectId, asset) => void storedMedia.set(`${projectId}:${asset.id}`, { ...asset }),
    },
    followJob: (jobId, onChange, onStatus) => {
      const channel = { jobId, onChange, onStatus: onStatus as (s: string) => void, removed: false };
      channels.push(channel);
      return () => {
        channel.removed = true;
      };
    },
    editor: () => h.editor,
    media: {
      updateAssetSubtitle: (id, patch) => media.updateAsset(id, patch as never),
      getAssets: () => media.assets as never,
      onAssetRelinked: () => () => {},
    },
    random: seededRandom(),
    ...(options.sleep
      ? {}
      : {
          sleep: async (ms: number) => {
            sleeps.push(ms);
          },
        }),
  };
  Object.assign(h, {
    backend,
    commands,
    native,
    jobs,
    stored,
    storedMedia,
    channels,
    sleeps,
    token: "secret-token-123",
    editor: null,
    service: new SubtitleService(deps),
    ctxBackend: () => deps.backend,
    openEditor(project: Project) {
      const core = new EditorCore({
        port: fakePort((command, args) => invoke(command, args)),
        storage: { saveProject: async (p) => void stored.set(p.metadata.id, structuredClone(p)) },
        media,
        trackMap: {
          getTrackMap: () => jobs.getState().subtitleTrackMap,
          setTrackMapping: (key, mapping) => jobs.getState().setEntry("subtitleTrackMap", key, mapping),
        },
        toast: () => {},
        createAudioContext: () => ({}) as AudioContext,
      });
      core.project.setActiveProject(project);
      h.editor = core;
      return core;
    },
  });
  return h;
}
