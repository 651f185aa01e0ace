// A dubbing state over a real editor core for tests: media "m" with one cue
// per clause group on a source track "src" (and a translation track "tr"),
// the native joins faked with " / " so a join is told from the one-space
// fallback, and a generation that records what it was asked.
import { vi } from "vitest";
import type { DubbingMediaData, DubTake } from "../../../editor_core/dubbing";
import type { ClauseGroupRecord } from "../../../editor_core/model";
import { createDubPreviewStore, createEditorModeStore } from "../../../editor_core/stores/editor_view";
import { createSubtitleJobsStore } from "../../../editor_core/stores/subtitle_jobs";
import { createSubtitleSegmentationStore } from "../../../editor_core/stores/subtitle_segmentation";
import { editorWith, fakePort, fakeTrackMap } from "../../../editor_core/testing/editor_harness";
import { cue, mainTrack, project, settle, textTrack } from "../../../editor_core/testing/fixtures";
import type { DubVoice, GenerationTarget } from "../../../services/dubbing";
import { fakeTextCommands } from "../../group_text/testing";
import { DubbingStateController } from "./dubbing_state";

export interface GroupSpec {
  id: string;
  start: number;
  end: number;
  speakerId?: string;
  source?: string;
  translation?: string;
  revision?: number;
  extra?: Partial<ClauseGroupRecord>;
}

export const group = (id: string, start: number, end: number, extra: Partial<GroupSpec> = {}): GroupSpec => ({
  id,
  start,
  end,
  source: `source ${id}`,
  translation: `texto ${id}`,
  ...extra,
});

/** A stored take of one group, generated at revision 1 unless told otherwise. */
export const storedTake = (id: string, status: DubTake["status"], extra: Partial<DubTake> = {}): DubTake => ({
  id,
  clauseGroupIds: [id],
  origin: "auto",
  status,
  targetDurationMs: 2000,
  lastGeneratedRevision: 1,
  ...extra,
});

/** Lets the derivations (each in a task of its own), the joins and the staleness checks run. */
async function drain(): Promise<void> {
  for (let i = 0; i < 4; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await settle(10);
  }
}

export function dubbingStateHarness(
  groups: GroupSpec[],
  options: {
    dubbing?: DubbingMediaData;
    translation?: boolean;
    voices?: () => Promise<DubVoice[]>;
    join?: (texts: string[]) => string | Promise<string>;
  } = {},
) {
  const translation = options.translation ?? true;
  const joins: string[][] = [];
  const port = fakePort((command, args) => {
    if (command === "join_cue_texts") {
      const texts = args.texts as string[];
      joins.push(texts);
      return options.join ? options.join(texts) : texts.join(" / ");
    }
    return fakeTextCommands(command, args);
  });
  const src = groups.map((g) =>
    cue(`s-${g.id}`, g.start, g.end - g.start, { content: g.source ?? "", clauseGroupId: g.id }),
  );
  const tr = groups.map((g) =>
    cue(`t-${g.id}`, g.start, g.end - g.start, { content: g.translation ?? "", clauseGroupId: g.id }),
  );
  const tracks = [textTrack("src", src), ...(translation ? [textTrack("tr", tr)] : []), mainTrack()];
  const mapping = {
    trackId: "src",
    ...(translation ? { translationTrackId: "tr", translationLanguage: "es" } : {}),
    jobId: "j",
    mediaId: "m",
    projectId: "p1",
    mediaFingerprint: "f",
    sourceLanguage: "en",
  };
  const { core } = editorWith(tracks, { port, trackMap: fakeTrackMap({ "p1:m": mapping }) });
  const records: ClauseGroupRecord[] = groups.map((g) => ({
    id: g.id,
    mediaId: "m",
    envelope: { start: g.start, end: g.end },
    sentenceIndex: 0,
    revision: g.revision ?? 1,
    ...(g.speakerId ? { speakerId: g.speakerId } : {}),
    ...g.extra,
  }));
  core.project.setActiveProject(
    project(tracks, {
      clauseGroups: { m: records },
      dubbingData: options.dubbing ? { m: options.dubbing } : {},
    }),
  );
  const jobs = createSubtitleJobsStore();
  jobs.getState().setEntry("subtitleTrackMap", "p1:m", mapping);
  const mode = createEditorModeStore();
  mode.getState().setMode("dubbing");
  const preview = createDubPreviewStore();
  const requests: { kind: string; takeIds: string[]; target: GenerationTarget }[] = [];
  const generation = {
    generate: vi.fn(async (target: GenerationTarget, takeIds: readonly string[]) => {
      requests.push({ kind: "generate", takeIds: [...takeIds], target });
    }),
    generateAll: vi.fn(async (target: GenerationTarget) => {
      requests.push({ kind: "all", takeIds: [], target });
    }),
    regenerateStale: vi.fn(async (target: GenerationTarget) => {
      requests.push({ kind: "stale", takeIds: [], target });
    }),
    recoverStuckTakes: vi.fn(() => [] as string[]),
  };
  const warnings: string[] = [];
  const translateSubtitles = vi.fn(async () => 0);
  const deps = {
    core,
    projectId: "p1",
    jobs,
    mode,
    preview,
    generation,
    listVoices: options.voices ?? (async () => []),
    translateSubtitles,
    groupText: {
      editor: core,
      backend: { translate: async () => ({ translations: [] }) },
      jobs,
      segmentation: createSubtitleSegmentationStore(),
    },
    warn: (title: string) => void warnings.push(title),
  };
  const controller = new DubbingStateController(deps);
  return {
    core,
    controller,
    jobs,
    mode,
    preview,
    generation,
    requests,
    warnings,
    joins,
    translateSubtitles,
    state: () => controller.getSnapshot(),
    stored: () => core.dubbing.getMediaData("m"),
    /** Starts the state and lets the joins and the staleness checks land. */
    start: async () => {
      controller.start();
      await drain();
    },
    settle: drain,
    /** The state a controller made now derives in full from the same editor and stores. */
    fresh: async () => {
      const other = new DubbingStateController(deps);
      other.recompute();
      await drain();
      const state = other.getSnapshot();
      other.dispose();
      return state;
    },
  };
}
