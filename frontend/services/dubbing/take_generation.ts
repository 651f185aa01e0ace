// Voicing takes: one backend job per request, each take's result applied only
// while the take still has the clause groups it had when it was sent.
import { messageOf } from "../../editor_core/error_text";
import type { DubbingManager } from "../../editor_core/dubbing/dubbing_manager";
import { membershipKey } from "../../editor_core/dubbing/take_matching";
import { takeContentHash } from "../../editor_core/dubbing/take_staleness";
import { staleTakes, stuckTakeIds, takesToGenerate } from "../../editor_core/dubbing/take_selection";
import type { TakeInput } from "../../editor_core/dubbing/types";
import type { DubbingSegmentRequest } from "../subtitles/backend_jobs";
import { runDubbingJob, type DubbingJobDeps } from "./dubbing_job";

export const GENERATION_FAILED = "Dubbing generation failed";

/** A take as the dubbing state shows it. */
export interface GenerationTake extends TakeInput {
  clauseGroupIds: readonly string[];
}

/** What dubbing mode works on: the project, its media item and the takes as they stand now. */
export interface GenerationTarget {
  projectId: string;
  mediaId: string;
  /** The project's translation language; none leaves the segments without one. */
  languageCode?: string | null;
  takes(): readonly GenerationTake[];
  /** Dubbed audio is what the preview plays (dubbing mode, A/B on "dub"). */
  isDubAudible(): boolean;
}

/** The parts of the open editor that generation touches. */
export interface GenerationEditor {
  dubbing: DubbingManager;
  clipSources: { forgetLocal(path: string): void };
  audio: { reload(): void };
  project: { getActiveOrNull(): { metadata: { id: string } } | null };
}

export interface TakeGenerationDeps extends DubbingJobDeps {
  editor(): GenerationEditor | null;
  toast(title: string, description?: string): void;
  now?(): Date;
}

interface Requested {
  takeId: string;
  key: string;
  hash: Promise<string>;
  revision: number;
  voiceId: string;
}

/** One for the program's life: what it counts in flight tells a running take from one left by an earlier run. */
export class TakeGeneration {
  /** Requests out per take, in this program run. */
  private readonly inFlight = new Map<string, number>();

  constructor(private readonly deps: TakeGenerationDeps) {}

  generateAll(target: GenerationTarget): Promise<void> {
    return this.generate(target, takesToGenerate(target.takes()));
  }

  regenerateStale(target: GenerationTarget): Promise<void> {
    return this.generate(target, staleTakes(target.takes()));
  }

  regenerate(target: GenerationTarget, takeId: string): Promise<void> {
    return this.generate(target, [takeId]);
  }

  /** True while a request of this program run is out for the take. */
  isInFlight(projectId: string, mediaId: string, takeId: string): boolean {
    return this.inFlight.has(flightKey(projectId, mediaId, takeId));
  }

  /**
   * Takes still "generating" with no request out since the program started
   * (it was closed while they ran) turn "failed", without an undo step.
   */
  recoverStuckTakes(projectId: string, mediaId: string): string[] {
    const dubbing = this.manager(projectId);
    if (!dubbing) return [];
    const stuck = stuckTakeIds(dubbing.getMediaData(mediaId).takes, (id) => this.isInFlight(projectId, mediaId, id));
    for (const takeId of stuck) dubbing.patchTake({ mediaId, takeId, patch: { status: "failed" }, pushHistory: false });
    return stuck;
  }

  /** The dubbing manager while the project is the open one. */
  private manager(projectId: string): DubbingManager | null {
    const editor = this.deps.editor();
    return editor?.project.getActiveOrNull()?.metadata.id === projectId ? editor.dubbing : null;
  }

  /** Patches a take that still has the membership it was requested with. */
  private patchIfUnchanged(
    target: GenerationTarget,
    request: Requested,
    patch: Parameters<DubbingManager["patchTake"]>[0]["patch"],
  ): void {
    const dubbing = this.manager(target.projectId);
    const take = dubbing?.getTake(target.mediaId, request.takeId);
    if (!dubbing || !take || membershipKey(take.clauseGroupIds ?? []) !== request.key) return;
    dubbing.patchTake({ mediaId: target.mediaId, takeId: request.takeId, patch, pushHistory: false });
  }

  async generate(target: GenerationTarget, takeIds: readonly string[]): Promise<void> {
    const dubbing = this.manager(target.projectId);
    if (!dubbing || takeIds.length === 0) return;
    const { projectId, mediaId } = target;
    const byId = new Map(target.takes().map((t) => [t.takeId, t]));
    const segments: DubbingSegmentRequest[] = [];
    const requested = new Map<string, Requested>();
    for (const takeId of takeIds) {
      const take = byId.get(takeId);
      if (!take || requested.has(takeId) || take.text.trim() === "" || !take.voiceId) continue;
      const targetDurationMs = take.slotSec * 1000;
      segments.push({
        clauseGroupId: takeId,
        text: take.text,
        voiceId: take.voiceId,
        targetDurationMs,
        ...(target.languageCode ? { languageCode: target.languageCode } : {}),
      });
      const hash = takeContentHash(take.text, take.voiceId);
      // Awaited only for a stored take; a run that fails first must not leave it unhandled.
      hash.catch(() => undefined);
      requested.set(takeId, {
        takeId,
        key: membershipKey(take.clauseGroupIds),
        hash,
        revision: take.revision,
        voiceId: take.voiceId,
      });
      dubbing.patchTake({
        mediaId,
        takeId,
        patch: { status: "generating", targetDurationMs, lastError: undefined },
        pushHistory: false,
      });
    }
    if (segments.length === 0) return;

    const keys = [...requested.keys()].map((id) => flightKey(projectId, mediaId, id));
    for (const key of keys) this.inFlight.set(key, (this.inFlight.get(key) ?? 0) + 1);
    const storedIds = new Set<string>();
    try {
      await runDubbingJob(this.deps, {
        projectId,
        mediaId,
        segments,
        onSegmentStored: async (segment) => {
          this.deps.editor()?.clipSources.forgetLocal(segment.audioArtifactPath);
          storedIds.add(segment.takeId);
          const request = requested.get(segment.takeId);
          if (!request) return;
          const contentHash = await request.hash;
          this.patchIfUnchanged(target, request, {
            status: "ready",
            audioArtifactPath: segment.audioArtifactPath,
            actualDurationMs: segment.actualDurationMs,
            contentHash,
            lastGeneratedRevision: request.revision,
            lastGeneratedVoiceId: request.voiceId,
            lastGeneratedAt: (this.deps.now?.() ?? new Date()).toISOString(),
          });
        },
      });
    } catch (error) {
      console.error(`${GENERATION_FAILED}:`, error);
      const message = messageOf(error) || String(error);
      for (const request of requested.values())
        if (!storedIds.has(request.takeId))
          this.patchIfUnchanged(target, request, { status: "failed", lastError: message });
      this.deps.toast(GENERATION_FAILED, message);
    } finally {
      for (const key of keys) {
        const left = (this.inFlight.get(key) ?? 1) - 1;
        if (left > 0) this.inFlight.set(key, left);
        else this.inFlight.delete(key);
      }
    }
    if (storedIds.size > 0 && target.isDubAudible()) this.deps.editor()?.audio.reload();
  }
}

const flightKey = (projectId: string, mediaId: string, takeId: string) => `${projectId}\u0000${mediaId}\u0000${takeId}`;
