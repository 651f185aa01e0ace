// The dubbing state of the open project: the media item to dub, its takes
// derived, reconciled and stored, their texts, voices, speakers and fit
// figures, the take under the playhead, and the editing operations. Plain
// class, no React: the provider hands its snapshots down.
import type { StoreApi } from "zustand/vanilla";
import {
  detectStaleTakes,
  sameTakeList,
  staleWarningText,
  TakeUpkeep,
  type DubbingMediaData,
  type DubTake,
} from "../../../editor_core/dubbing";
import type { EditorCore } from "../../../editor_core/editor_core";
import { newId } from "../../../editor_core/ids";
import type { ClauseGroupRecord, TextElement } from "../../../editor_core/model";
import type { DubPreviewChoice, DubPreviewState, EditorModeState } from "../../../editor_core/stores/editor_view";
import { isDubAudible } from "../../../editor_core/stores/editor_view";
import type { SubtitleJobsState } from "../../../editor_core/stores/subtitle_jobs";
import type { DubVoice, GenerationTarget, TakeGeneration } from "../../../services/dubbing";
import {
  applyGroupSourceText,
  applyGroupTranslation,
  cancelGroupRetranslation,
  type GroupTextContext,
  type GroupTextResult,
} from "../../group_text";
import { FALLBACK_VOICES } from "./catalog";
import { CommitQueue } from "./commit_queue";
import { chooseMedia, cuesByGroup, dubTracks, joinTakeText, type MappingEntry } from "./dub_sources";
import { GroupTextCache, type GroupTextsOf } from "./group_text_cache";
import { insertSlot, templateCue } from "./insert_slot";
import { JoinCache, readingJoins } from "./join_cache";
import {
  buildSpeakers,
  buildTakeViews,
  readinessOf,
  takeAt,
  type DubSpeakerView,
  type DubTakeView,
  type Readiness,
  type TakeTexts,
} from "./take_views";

export const NO_ROOM_TO_INSERT = "No room to insert a take here";

export type TakeTextKind = "translation" | "source";

export interface DubbingOperations {
  selectTake(takeId: string | null): void;
  setAb(value: DubPreviewChoice): void;
  castSpeakerVoice(speakerId: string, voiceId: string): void;
  addSpeaker(): void;
  renameSpeaker(speakerId: string, name: string): void;
  setTakeVoice(takeId: string, voiceId: string): void;
  setTakeSpeaker(takeId: string, speakerId: string | null): void;
  patchTakeTransient(takeId: string, patch: Partial<DubTake>): void;
  patchTake(takeId: string, patch: Partial<DubTake>): void;
  mergeTakes(takeIds: readonly string[]): void;
  canInsertTakeBetween(prevTakeId: string | null, nextTakeId: string | null): boolean;
  insertTakeBetween(prevTakeId: string | null, nextTakeId: string | null): void;
  generate(takeIds: readonly string[]): Promise<void>;
  regenerate(takeId: string): Promise<void>;
  generateAll(): Promise<void>;
  regenerateStale(): Promise<void>;
  retranslate(): Promise<void>;
  /** Whether a take's translation or source text can be edited here. */
  canEditText(kind: TakeTextKind): boolean;
  /** Commits an edited take text; one made while another runs waits for it. */
  commitTakeText(takeId: string, kind: TakeTextKind, initial: string, draft: string): Promise<void>;
  setMode(mode: "subtitle" | "dubbing"): void;
  undo(): void;
  redo(): void;
}

export interface DubbingStateData {
  ready: boolean;
  mediaId: string | null;
  mapping: MappingEntry | null;
  duration: number;
  speakers: DubSpeakerView[];
  takes: DubTakeView[];
  voices: DubVoice[];
  activeTakeId: string | null;
  activeTake: DubTakeView | null;
  currentTakeId: string | null;
  ab: DubPreviewChoice;
  readiness: Readiness;
  isGenerating: boolean;
  isRetranslating: boolean;
  /** The warning for stale takes, or null when none is stale. */
  staleWarning: string | null;
  canUndo: boolean;
  canRedo: boolean;
}

export type DubbingState = DubbingStateData & DubbingOperations;

export interface DubbingStateDeps {
  core: EditorCore;
  projectId: string;
  jobs: StoreApi<SubtitleJobsState>;
  mode: StoreApi<EditorModeState>;
  preview: StoreApi<DubPreviewState>;
  generation: Pick<TakeGeneration, "generate" | "generateAll" | "regenerateStale" | "recoverStuckTakes">;
  listVoices(): Promise<DubVoice[]>;
  translateSubtitles(projectId: string, language: string, options: { forceRetry: boolean }): Promise<unknown>;
  groupText: GroupTextContext;
  /** A warning toast. */
  warn(title: string): void;
}

interface Derived {
  mediaId: string;
  groups: ClauseGroupRecord[];
  groupsById: Map<string, ClauseGroupRecord>;
  mapping: MappingEntry | null;
  sourceTrackId: string | null;
  /** The source track's cues per group as last derived. */
  sourceCuesByGroup: Map<string, TextElement[]>;
  speakers: DubSpeakerView[];
  takes: DubTakeView[];
  takeById: Map<string, DubTakeView>;
}

interface TakeTextsEntry {
  take: DubTake;
  parts: GroupTextsOf[];
  texts: TakeTexts;
  joinKeys: string[];
}

const NO_TEXTS: GroupTextsOf = { text: "", original: "" };
const EMPTY_READINESS: Readiness = { total: 0, ready: 0, stale: 0, attention: 0, untranslated: 0 };
const byStart = (a: ClauseGroupRecord, b: ClauseGroupRecord) => a.envelope.start - b.envelope.start;

export class DubbingStateController {
  private readonly listeners = new Set<() => void>();
  private readonly unsubscribes: (() => void)[] = [];
  private readonly groupJoins: JoinCache;
  private readonly takeJoins: JoinCache;
  private readonly commits = new CommitQueue();
  private groupTexts: GroupTextCache;
  private takeUpkeep = new TakeUpkeep();
  /** Per take, the view and stored take its last applied staleness check saw. */
  private checked = new Map<string, { view: DubTakeView; stored: DubTake | undefined }>();
  /** Per take, its texts and what they were read from. */
  private textsByTake = new Map<string, TakeTextsEntry>();
  private voices: DubVoice[] = [...FALLBACK_VOICES];
  private derived: Derived | null = null;
  private currentTakeId: string | null = null;
  private isRetranslating = false;
  private transient: { takeId: string; data: DubbingMediaData } | null = null;
  private scheduled = false;
  private disposed = false;
  private derivations = 0;
  /** Counts staleness checks, so a check that outlived its inputs is dropped. */
  private generationCount = 0;
  private snapshot: DubbingState;
  readonly operations: DubbingOperations;

  constructor(private readonly deps: DubbingStateDeps) {
    const join = (texts: string[]) => deps.core.native.joinCueTexts(texts);
    this.groupJoins = new JoinCache(join, "Failed to resolve dub take text:", () => this.schedule());
    this.takeJoins = new JoinCache(join, "Failed to join merged dub take text:", () => this.schedule());
    this.groupTexts = new GroupTextCache(this.groupJoins);
    this.operations = this.makeOperations();
    this.snapshot = this.buildSnapshot();
  }

  /** Subscribes to the editor and the stores, fetches the voices and derives the takes. */
  start(): void {
    const { core, jobs, mode, preview } = this.deps;
    this.unsubscribes.push(
      core.subtitle.subscribe({}, () => this.schedule()),
      core.project.subscribe(() => this.schedule()),
      core.timeline.subscribe(() => this.schedule()),
      // Undo and redo availability comes with the derivation the change schedules, not in a render of its own.
      core.command.subscribe(() => this.schedule()),
      jobs.subscribe(() => this.schedule()),
      mode.subscribe(() => this.publish()),
      preview.subscribe(() => this.publish()),
      core.playback.subscribe(() => this.followPlayhead()),
    );
    void this.deps.listVoices().then(
      (voices) => {
        if (this.disposed || voices.length === 0) return;
        this.voices = voices;
        this.schedule();
      },
      (error: unknown) => console.warn("Dubbing voices unavailable, using the fallback voices:", error),
    );
    // The first derivation runs in a task after the one that switched the mode, so
    // the switch and the panels' first content are not one long task.
    this.schedule();
  }

  /** Whether the first derivation has run: until then the provider shows no panels. */
  hasDerived(): boolean {
    return this.derivations > 0;
  }

  dispose(): void {
    this.disposed = true;
    for (const off of this.unsubscribes.splice(0)) off();
    this.listeners.clear();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): DubbingState => this.snapshot;

  /**
   * Coalesces the changes of a turn into one derivation, in a task of its own:
   * an edit's change, each derivation and each staleness check's patches then
   * run as separate short tasks, not as one long one.
   */
  private schedule(): void {
    if (this.scheduled || this.disposed) return;
    this.scheduled = true;
    setTimeout(() => {
      this.scheduled = false;
      if (!this.disposed) this.recompute();
    }, 0);
  }

  /**
   * Derives the state from the project, the mapping and the stores, working
   * out again only the groups and takes whose inputs moved.
   */
  recompute(): void {
    const { core, projectId } = this.deps;
    const project = core.project.getActiveOrNull();
    // The subtitle manager holds the live clause groups; the project's copy is written on save.
    const clauseGroups = core.subtitle.getAllClauseGroups();
    const mediaId = project ? chooseMedia(clauseGroups) : null;
    if (!project || !mediaId) {
      this.derived = null;
      this.derivations++;
      this.publish();
      return;
    }
    if (mediaId !== this.derived?.mediaId) {
      this.groupTexts = new GroupTextCache(this.groupJoins);
      this.takeUpkeep = new TakeUpkeep();
      this.checked = new Map();
      this.textsByTake = new Map();
    }
    const groups = [...(clauseGroups[mediaId] ?? [])].sort(byStart);
    const groupsById = new Map(groups.map((g) => [g.id, g]));
    const tracks = dubTracks(this.deps.jobs.getState().subtitleTrackMap, projectId, mediaId);
    const cuesOf = (trackId: string | null): Map<string, TextElement[]> =>
      trackId && core.subtitle.hasTrack(trackId) ? cuesByGroup(core.subtitle.getCuesForTrack(trackId)) : new Map();
    const sourceCuesByGroup = cuesOf(tracks.sourceTrackId);
    const perGroup = this.groupTexts.update({
      groups,
      language: project.settings.translationLanguage,
      textCues: tracks.textTrackId === tracks.sourceTrackId ? sourceCuesByGroup : cuesOf(tracks.textTrackId),
      sourceCues: sourceCuesByGroup,
    });

    const data = core.dubbing.getMediaData(mediaId);
    const takes = this.takeUpkeep.derive({
      groups,
      overrides: data.takeOverrides,
      persisted: data.takes,
      groupsById,
    });
    if (!sameTakeList(takes, data.takes)) core.dubbing.setTakes({ mediaId, takes });

    const lastTexts = this.textsByTake;
    this.textsByTake = new Map();
    const speakers = buildSpeakers({ groups, data, voices: this.voices });
    const views = buildTakeViews({
      takes,
      groupsById,
      speakers,
      previous: new Map((this.derived?.takes ?? []).map((v) => [v.takeId, v])),
      textsOf: (take) => this.takeTexts(take, perGroup, lastTexts),
    });
    this.groupJoins.prune();
    this.takeJoins.prune();
    this.derived = {
      mediaId,
      groups,
      groupsById,
      mapping: tracks.mapping,
      sourceTrackId: tracks.sourceTrackId,
      sourceCuesByGroup,
      speakers,
      takes: views,
      takeById: new Map(views.map((v) => [v.takeId, v])),
    };
    this.currentTakeId = takeAt(views, core.playback.currentTime);
    // Takes left "generating" by an earlier run turn failed once, on entering.
    if (this.derivations++ === 0) this.deps.generation.recoverStuckTakes(projectId, mediaId);
    this.publish();
    // The check, and the patches it makes, in a task after the one that shows the derivation.
    setTimeout(() => {
      if (!this.disposed && this.derived?.takes === views) void this.applyStaleness(mediaId, views);
    }, 0);
  }

  /** A take's text and original from its groups' texts, read again only when the take or a group's texts changed. */
  private takeTexts(
    take: DubTake,
    perGroup: ReadonlyMap<string, GroupTextsOf>,
    lastTexts: ReadonlyMap<string, TakeTextsEntry>,
  ): TakeTexts {
    const parts = take.clauseGroupIds.map((id) => perGroup.get(id) ?? NO_TEXTS);
    const last = lastTexts.get(take.id);
    if (
      last &&
      last.take === take &&
      last.parts.length === parts.length &&
      last.parts.every((p, i) => p === parts[i])
    ) {
      for (const key of last.joinKeys) this.takeJoins.keep(key);
      this.textsByTake.set(take.id, last);
      return last.texts;
    }
    const reading = readingJoins(this.takeJoins);
    const text = joinTakeText(
      parts.map((p) => p.text),
      reading.joined,
    );
    const original = joinTakeText(
      parts.map((p) => p.original),
      reading.joined,
    );
    const override = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : null);
    const texts = {
      text: override(take.textOverride) ?? text,
      original: override(take.originalOverride) ?? original,
    };
    // Texts read while a join was out are read again once it lands.
    if (!reading.waiting()) this.textsByTake.set(take.id, { take, parts, texts, joinKeys: reading.keys });
    return texts;
  }

  /** Checks the takes whose view or stored take moved since their last check. */
  private async applyStaleness(mediaId: string, views: DubTakeView[]): Promise<void> {
    const count = ++this.generationCount;
    const { dubbing } = this.deps.core;
    // One lookup table, not a search of the take list per take.
    const stored = new Map(dubbing.getMediaData(mediaId).takes.map((t) => [t.id, t]));
    const due = views.filter((v) => {
      const last = this.checked.get(v.takeId);
      return !last || last.view !== v || last.stored !== stored.get(v.takeId);
    });
    if (due.length === 0) return;
    const patches = await detectStaleTakes({
      takes: due.map((v) => ({
        takeId: v.takeId,
        text: v.text,
        voiceId: v.voiceId,
        status: v.status,
        slotSec: v.slotSec,
        revision: v.revision,
      })),
      getTake: (id) => stored.get(id),
    }).catch((error: unknown) => {
      console.error("Failed to check dub takes for staleness:", error);
      return null;
    });
    if (count !== this.generationCount || this.disposed || patches === null) return;
    const live = new Set(views.map((v) => v.takeId));
    for (const id of this.checked.keys()) if (!live.has(id)) this.checked.delete(id);
    for (const v of due) this.checked.set(v.takeId, { view: v, stored: stored.get(v.takeId) });
    // One change for all of them: a patch each would copy the take list once per take.
    dubbing.patchTakes({ mediaId, patches });
  }

  private followPlayhead(): void {
    const takes = this.derived?.takes ?? [];
    const next = takeAt(takes, this.deps.core.playback.currentTime);
    if (next === this.currentTakeId) return;
    this.currentTakeId = next;
    this.publish();
  }

  /** A new snapshot for the views, from what is derived and the stores as they are. */
  private publish(): void {
    if (this.disposed) return;
    this.snapshot = this.buildSnapshot();
    for (const listener of [...this.listeners]) listener();
  }

  private buildSnapshot(): DubbingState {
    const d = this.derived;
    const preview = this.deps.preview.getState();
    const takes = d?.takes ?? [];
    const readiness = d ? readinessOf(takes) : EMPTY_READINESS;
    const activeTake = takes.find((t) => t.takeId === preview.activeTakeId) ?? null;
    return {
      ready: takes.length > 0,
      mediaId: d?.mediaId ?? null,
      mapping: d?.mapping ?? null,
      duration: this.deps.core.timeline.getTotalDuration(),
      speakers: d?.speakers ?? [],
      takes,
      voices: this.voices,
      activeTakeId: preview.activeTakeId,
      activeTake,
      currentTakeId: this.currentTakeId,
      ab: preview.ab,
      readiness,
      isGenerating: takes.some((t) => t.status === "generating"),
      isRetranslating: this.isRetranslating,
      staleWarning: readiness.stale > 0 ? staleWarningText(readiness.stale) : null,
      canUndo: this.deps.core.command.canUndo(),
      canRedo: this.deps.core.command.canRedo(),
      ...this.operations,
    };
  }

  private take(takeId: string | null): DubTakeView | null {
    return (takeId && this.derived?.takeById.get(takeId)) || null;
  }

  private target(): GenerationTarget | null {
    const d = this.derived;
    const project = this.deps.core.project.getActiveOrNull();
    if (!d || !project) return null;
    const { mode, preview } = this.deps;
    return {
      projectId: this.deps.projectId,
      mediaId: d.mediaId,
      languageCode: project.settings.translationLanguage ?? null,
      takes: () =>
        (this.derived?.takes ?? []).map((t) => ({
          takeId: t.takeId,
          clauseGroupIds: t.clauseGroupIds,
          text: t.text,
          voiceId: t.voiceId,
          status: t.status,
          slotSec: t.slotSec,
          revision: t.revision,
        })),
      isDubAudible: () => isDubAudible(mode.getState().mode, preview.getState().ab),
    };
  }

  private canEditText(kind: TakeTextKind): boolean {
    const mapping = this.derived?.mapping?.mapping;
    if (!mapping) return false;
    return kind === "translation" ? !!mapping.translationTrackId && !!mapping.translationLanguage : !!mapping.trackId;
  }

  private async applyTakeText(takeId: string, kind: TakeTextKind, text: string): Promise<void> {
    const d = this.derived;
    const take = this.take(takeId);
    const entry = d?.mapping;
    if (!d || !take || !entry || !this.canEditText(kind)) return;
    const { core, projectId } = this.deps;
    const { mapping } = entry;
    if (take.clauseGroupIds.length > 1) {
      const stored = core.dubbing.getTake(d.mediaId, takeId);
      const patch: Partial<DubTake> =
        kind === "translation"
          ? { textOverride: text, ...(stored?.status === "ready" ? { status: "stale" as const } : {}) }
          : { originalOverride: text };
      core.dubbing.patchTake({ mediaId: d.mediaId, takeId, patch, pushHistory: true });
      return;
    }
    const ctx = this.deps.groupText;
    const clauseGroupId = take.clauseGroupId;
    const report = (message: string) => (result: GroupTextResult) => {
      if (result.status === "failed") console.error(message, result.reason);
    };
    if (kind === "source") {
      const message = "Failed to apply dubbing take source edit:";
      await applyGroupSourceText(ctx, {
        projectId,
        trackId: mapping.trackId,
        clauseGroupId,
        sourceText: text,
        sourceLanguage: mapping.sourceLanguage,
      }).then(report(message), (error: unknown) => console.error(message, error));
      return;
    }
    const message = "Failed to apply dubbing take translation edit:";
    cancelGroupRetranslation(ctx, mapping.trackId, clauseGroupId);
    await applyGroupTranslation(ctx, {
      projectId,
      trackId: mapping.trackId,
      translationTrackId: mapping.translationTrackId as string,
      clauseGroupId,
      translatedText: text,
      mappingKey: entry.key,
      sourceLanguage: mapping.sourceLanguage,
      targetLanguage: mapping.translationLanguage as string,
    }).then(report(message), (error: unknown) => console.error(message, error));
  }

  /** The slot and template cue between two takes; `cues` (the live source cues) only when asked for. */
  private insertion(prevTakeId: string | null, nextTakeId: string | null, live: boolean) {
    const d = this.derived;
    const { core } = this.deps;
    if (!d || !d.sourceTrackId || !core.subtitle.hasTrack(d.sourceTrackId)) return null;
    const prev = this.take(prevTakeId);
    const next = this.take(nextTakeId);
    const slot = insertSlot(prev, next);
    // The dividers ask on every render: they read the cues as last derived, not the whole track again.
    const cues = live ? core.subtitle.getCuesForTrack(d.sourceTrackId) : [];
    const template = templateCue(
      live ? cuesByGroup(cues) : d.sourceCuesByGroup,
      prev ? prev.clauseGroupIds[prev.clauseGroupIds.length - 1] : null,
      next ? next.clauseGroupIds[0] : null,
    );
    return { trackId: d.sourceTrackId, cues, slot, template };
  }

  private makeOperations(): DubbingOperations {
    const { core, preview, mode } = this.deps;
    const media = () => this.derived?.mediaId ?? null;
    return {
      selectTake: (takeId) => preview.getState().setActiveTakeId(takeId),
      setAb: (value) => preview.getState().setAb(value),
      setMode: (value) => mode.getState().setMode(value),
      undo: () => core.command.undo(),
      redo: () => core.command.redo(),
      castSpeakerVoice: (speakerId, voiceId) => {
        const mediaId = media();
        if (!mediaId) return;
        const voice = this.voices.find((v) => v.voiceId === voiceId);
        const affectedTakeIds = (this.derived?.takes ?? [])
          .filter((t) => t.speakerId === speakerId)
          .map((t) => t.takeId);
        core.dubbing.setSpeakerVoice({
          mediaId,
          speakerId,
          assignment: {
            speakerId,
            voiceId,
            ...(voice ? { displayName: voice.name } : {}),
            ...(voice?.tone ? { tone: voice.tone } : {}),
          },
          affectedTakeIds,
          pushHistory: true,
        });
      },
      addSpeaker: () => {
        const mediaId = media();
        if (mediaId)
          core.dubbing.addSpeaker({ mediaId, speakerId: `manual_${newId().slice(0, 8)}`, pushHistory: true });
      },
      renameSpeaker: (speakerId, name) => {
        const mediaId = media();
        const trimmed = name.trim();
        if (!mediaId || !trimmed || trimmed === core.dubbing.getSpeakerName(mediaId, speakerId)) return;
        core.dubbing.setSpeakerName({ mediaId, speakerId, name: trimmed, pushHistory: true });
      },
      setTakeVoice: (takeId, voiceId) => {
        const mediaId = media();
        if (!mediaId) return;
        const stale = core.dubbing.getTake(mediaId, takeId)?.status === "ready";
        core.dubbing.patchTake({
          mediaId,
          takeId,
          patch: { voiceId, ...(stale ? { status: "stale" as const } : {}) },
          pushHistory: true,
        });
      },
      setTakeSpeaker: (takeId, speakerId) => {
        const mediaId = media();
        const take = this.take(takeId);
        if (!mediaId || !take) return;
        const groups = take.clauseGroupIds.map((id) => this.derived?.groupsById.get(id));
        if (groups.every((g) => (g?.speakerId ?? null) === speakerId)) return;
        core.dubbing.reassignTakeSpeaker({ mediaId, clauseGroupIds: take.clauseGroupIds, speakerId });
      },
      patchTakeTransient: (takeId, patch) => {
        const mediaId = media();
        if (!mediaId) return;
        if (this.transient?.takeId !== takeId) this.transient = { takeId, data: core.dubbing.getMediaData(mediaId) };
        core.dubbing.patchTake({ mediaId, takeId, patch, pushHistory: false });
      },
      patchTake: (takeId, patch) => {
        const mediaId = media();
        if (!mediaId) return;
        const before = this.transient?.takeId === takeId ? this.transient.data : undefined;
        this.transient = null;
        core.dubbing.patchTake({ mediaId, takeId, patch, pushHistory: true, ...(before ? { before } : {}) });
      },
      mergeTakes: (takeIds) => {
        const mediaId = media();
        if (!mediaId) return;
        const clauseGroupIds = takeIds.flatMap((id) => this.take(id)?.clauseGroupIds ?? []);
        if (clauseGroupIds.length < 2) return;
        core.dubbing.mergeTakes({ mediaId, clauseGroupIds, pushHistory: true });
      },
      canInsertTakeBetween: (prevTakeId, nextTakeId) => {
        const at = this.insertion(prevTakeId, nextTakeId, false);
        return !!at?.slot && !!at.template;
      },
      insertTakeBetween: (prevTakeId, nextTakeId) => {
        if (!media() || !this.derived?.sourceTrackId) return;
        const at = this.insertion(prevTakeId, nextTakeId, true);
        if (!at) return;
        if (!at.slot || !at.template) {
          this.deps.warn(NO_ROOM_TO_INSERT);
          return;
        }
        const clauseGroupId = newId();
        const cue: TextElement = {
          ...at.template,
          id: newId(),
          clauseGroupId,
          startTime: at.slot.start,
          duration: at.slot.end - at.slot.start,
          content: "",
        };
        const elements = [...at.cues, cue].sort((a, b) => a.startTime - b.startTime);
        core.timeline.replaceMultipleTextTrackElements({
          replacements: [{ trackId: at.trackId, elements }],
          pushHistory: true,
          reconcileSourceTrackId: at.trackId,
        });
        preview.getState().setActiveTakeId(clauseGroupId);
      },
      generate: async (takeIds) => {
        const target = this.target();
        if (target) await this.deps.generation.generate(target, takeIds);
      },
      regenerate: async (takeId) => {
        const target = this.target();
        if (target) await this.deps.generation.generate(target, [takeId]);
      },
      generateAll: async () => {
        const target = this.target();
        if (target) await this.deps.generation.generateAll(target);
      },
      regenerateStale: async () => {
        const target = this.target();
        if (target) await this.deps.generation.regenerateStale(target);
      },
      retranslate: async () => {
        const language = this.derived?.mapping?.mapping.translationLanguage;
        if (!language || this.isRetranslating) return;
        this.isRetranslating = true;
        this.publish();
        try {
          await this.deps.translateSubtitles(this.deps.projectId, language, { forceRetry: true });
        } catch (error) {
          console.error("Retry translation finished with failures:", error);
        } finally {
          this.isRetranslating = false;
          this.publish();
        }
      },
      canEditText: (kind) => this.canEditText(kind),
      commitTakeText: async (takeId, kind, initial, draft) => {
        const text = draft.trim();
        if (!text || text === initial.trim() || !this.derived?.mapping) return;
        await this.commits.submit(`${takeId}\u0000${kind}`, () => this.applyTakeText(takeId, kind, text));
      },
    };
  }
}
