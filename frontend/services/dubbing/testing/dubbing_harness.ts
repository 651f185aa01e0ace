// A dubbing generation over the subtitle harness's scripted backend: fake
// realtime channels, take audio stored by a stand-in of the native command,
// and an open editor whose media item "m" has the given takes.
import type { DubTake } from "../../../editor_core/dubbing/types";
import type { EditorCore } from "../../../editor_core/editor_core";
import { mainTrack, project } from "../../../editor_core/testing/fixtures";
import { subtitleHarness } from "../../subtitles/testing/fake_backend";
import { TakeGeneration, type GenerationTake, type GenerationTarget } from "../take_generation";

export interface FakeChannel {
  jobId: string;
  onChange(): void;
  onStatus(status: string): void;
  removed: boolean;
}

export function dubbingHarness(stored: DubTake[] = []) {
  const h = subtitleHarness();
  const channels: FakeChannel[] = [];
  const toasts: [string, string | undefined][] = [];
  const saved: { clauseGroupId: string; audioBase64: string }[] = [];
  const forgotten: string[] = [];
  let reloads = 0;
  let audible = false;
  h.native.set("save_dubbing_audio", (args) => {
    saved.push({ clauseGroupId: String(args.clauseGroupId), audioBase64: String(args.audioBase64) });
    return `/data/dub/${args.projectId}/${args.mediaId}/${args.clauseGroupId}.mp3`;
  });
  const core = h.openEditor(project([mainTrack()], { dubbingData: { m: { speakerVoices: {}, takes: stored } } }));
  core.clipSources.forgetLocal = (path) => void forgotten.push(path);
  core.audio.reload = () => void reloads++;
  const backend = h.ctxBackend();
  const deps = {
    backend,
    followJob: (jobId: string, onChange: () => void, onStatus: (s: never) => void) => {
      const channel: FakeChannel = { jobId, onChange, onStatus: onStatus as (s: string) => void, removed: false };
      channels.push(channel);
      return () => void (channel.removed = true);
    },
    saveAudio: (args: { projectId: string; mediaId: string; clauseGroupId: string; audioBase64: string }) =>
      h.commands("save_dubbing_audio", args),
    editor: () => h.editor,
    toast: (title: string, description?: string) => void toasts.push([title, description]),
    now: () => new Date("2026-05-01T10:00:00.000Z"),
  };
  const generation = new TakeGeneration(deps);
  /** The dubbing state's view of the stored takes: text "say <id>", voice "v", a 1.5 s slot, revision 2. */
  let views: (take: DubTake) => Partial<GenerationTake> = () => ({});
  const target = storedTakesTarget(
    core,
    { projectId: "p1", mediaId: "m", languageCode: "es", isDubAudible: () => audible },
    (t) => ({
      text: `say ${t.id}`,
      voiceId: "v",
      slotSec: 1.5,
      revision: 2,
      ...views(t),
    }),
  );
  return {
    h,
    core,
    deps,
    generation,
    target,
    channels,
    toasts,
    saved,
    forgotten,
    reloads: () => reloads,
    setAudible: (value: boolean) => void (audible = value),
    setViews: (fn: typeof views) => void (views = fn),
    take: (id: string) => core.dubbing.getTake("m", id),
    statuses: () => Object.fromEntries(core.dubbing.getMediaData("m").takes.map((t) => [t.id, t.status])),
  };
}

/** A target whose takes are the stored ones, with what the dubbing state would add to each. */
export function storedTakesTarget(
  core: EditorCore,
  ids: Omit<GenerationTarget, "takes">,
  view: (take: DubTake) => Omit<GenerationTake, "takeId" | "clauseGroupIds" | "status"> & Partial<GenerationTake>,
): GenerationTarget {
  return {
    ...ids,
    takes: () =>
      core.dubbing.getMediaData(ids.mediaId).takes.map((t) => ({
        takeId: t.id,
        clauseGroupIds: t.clauseGroupIds,
        status: t.status,
        ...view(t),
      })),
  };
}

export const idleTake = (id: string, extra: Partial<DubTake> = {}): DubTake => ({
  id,
  clauseGroupIds: [id],
  origin: "auto",
  status: "idle",
  targetDurationMs: 0,
  ...extra,
});
