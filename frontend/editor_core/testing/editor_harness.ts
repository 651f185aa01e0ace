import type { MediaGateway, TrackMapGateway } from "../commands/command";
import { EditorCore } from "../editor_core";
import type { MediaAsset, Project, TimelineTrack } from "../model";
import type { NativePort } from "../native_port";
import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import { mainTrack, project } from "./fixtures";

export type InvokeFake = (command: string, args: Record<string, unknown>) => unknown;

export function fakePort(
  handler: InvokeFake = () => null,
): NativePort & { calls: [string, Record<string, unknown>][] } {
  const calls: [string, Record<string, unknown>][] = [];
  return {
    calls,
    invoke: (async (command: string, args: Record<string, unknown> = {}) => {
      calls.push([command, args]);
      return handler(command, args);
    }) as NativePort["invoke"],
    async listen() {
      return () => {};
    },
  };
}

export function fakeMedia(assets: MediaAsset[] = []): MediaGateway & { assets: MediaAsset[] } {
  const gateway = {
    assets,
    getAssets: () => gateway.assets,
    getAsset: (id: string) => gateway.assets.find((a) => a.id === id),
    updateAsset: (id: string, patch: Partial<MediaAsset>) => {
      gateway.assets = gateway.assets.map((a) => (a.id === id ? { ...a, ...patch } : a));
    },
    clear: () => {
      gateway.assets = [];
    },
  };
  return gateway;
}

export function fakeTrackMap(initial: Record<string, SubtitleTrackMapping> = {}): TrackMapGateway {
  let map = initial;
  return {
    getTrackMap: () => map,
    setTrackMapping: (key, mapping) => {
      map = { ...map, [key]: mapping };
    },
  };
}

export interface Harness {
  core: EditorCore;
  saved: Project[];
  toasts: string[];
}

export function editorWith(
  tracks: TimelineTrack[] = [mainTrack()],
  options: {
    assets?: MediaAsset[];
    port?: NativePort;
    saveProject?: (p: Project) => Promise<void>;
    trackMap?: TrackMapGateway;
  } = {},
): Harness {
  const saved: Project[] = [];
  const toasts: string[] = [];
  const core = new EditorCore({
    port: options.port ?? fakePort(),
    storage: {
      saveProject:
        options.saveProject ??
        (async (p) => {
          saved.push(p);
        }),
    },
    media: fakeMedia(options.assets),
    trackMap: options.trackMap ?? fakeTrackMap(),
    toast: (title) => toasts.push(title),
  });
  core.project.setActiveProject(project(tracks));
  return { core, saved, toasts };
}

export const ids = (tracks: TimelineTrack[]) => tracks.map((t) => `${t.type}:${t.elements.map((e) => e.id).join(",")}`);
