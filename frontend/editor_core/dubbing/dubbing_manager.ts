// The open project's dubbing data: every change is an undoable command or a
// silent patch, and either way the project is notified and marked dirty.
import { BatchCommand, type Command, type EditorContext } from "../commands/command";
import type { CommandManager } from "../commands/command_manager";
import { ReassignSpeakerCommand } from "../commands/reassign_speaker_command";
import { UpdateDubbingMediaCommand } from "../commands/update_dubbing_media_command";
import type { DubbingMediaData, DubTake, SpeakerVoiceAssignment, TakeOverride } from "./types";

type Entry = DubbingMediaData | undefined;

/** A stored entry with the lists it may lack filled in. */
export function readMediaData(entry: unknown): DubbingMediaData {
  const data = (entry && typeof entry === "object" ? entry : {}) as Partial<DubbingMediaData>;
  return { ...data, speakerVoices: data.speakerVoices ?? {}, takes: data.takes ?? [] };
}

/** Merges a patch into a take; a key patched to undefined leaves the take. */
function patched(take: DubTake, patch: Partial<DubTake>): DubTake {
  const next: DubTake = { ...take, ...patch };
  for (const [key, value] of Object.entries(patch)) if (value === undefined) delete next[key];
  return next;
}

export class DubbingManager {
  constructor(
    private readonly editor: EditorContext,
    private readonly history: CommandManager,
  ) {}

  private stored(mediaId: string): unknown {
    return this.editor.project.getActiveOrNull()?.dubbingData?.[mediaId];
  }

  /** Runs a change of one entry through the history or directly. */
  private change(
    mediaId: string,
    update: (data: DubbingMediaData) => DubbingMediaData,
    pushHistory: boolean,
    before?: DubbingMediaData,
  ): void {
    if (!this.editor.project.getActiveOrNull()) return;
    const command = new UpdateDubbingMediaCommand<Entry>(
      this.editor,
      mediaId,
      (current) => update(readMediaData(current)),
      before,
    );
    this.run(command, pushHistory);
  }

  private run(command: Command, pushHistory: boolean): void {
    if (pushHistory) this.history.execute({ command });
    else command.execute();
  }

  getMediaData(mediaId: string): DubbingMediaData {
    return readMediaData(this.stored(mediaId));
  }

  getSpeakerVoice(mediaId: string, speakerId: string): SpeakerVoiceAssignment | null {
    return this.getMediaData(mediaId).speakerVoices[speakerId] ?? null;
  }

  getSpeakerName(mediaId: string, speakerId: string): string | null {
    return this.getMediaData(mediaId).speakerNames?.[speakerId] ?? null;
  }

  getTake(mediaId: string, takeId: string): DubTake | undefined {
    return this.getMediaData(mediaId).takes.find((t) => t.id === takeId);
  }

  getTakeForGroup(mediaId: string, clauseGroupId: string): DubTake | undefined {
    return this.getMediaData(mediaId).takes.find((t) => t.clauseGroupIds?.includes(clauseGroupId));
  }

  getTakeOverrides(mediaId: string): TakeOverride[] {
    return this.getMediaData(mediaId).takeOverrides ?? [];
  }

  getTakeEffectiveVoiceId(mediaId: string, takeId: string, speakerId: string | null): string | null {
    const take = this.getTake(mediaId, takeId);
    if (take?.voiceId) return take.voiceId;
    return speakerId ? (this.getSpeakerVoice(mediaId, speakerId)?.voiceId ?? null) : null;
  }

  setSpeakerName(args: { mediaId: string; speakerId: string; name: string; pushHistory: boolean }): void {
    this.change(
      args.mediaId,
      (d) => ({ ...d, speakerNames: { ...d.speakerNames, [args.speakerId]: args.name } }),
      args.pushHistory,
    );
  }

  addSpeaker(args: { mediaId: string; speakerId: string; pushHistory: boolean }): void {
    if (this.getMediaData(args.mediaId).manualSpeakers?.includes(args.speakerId)) return;
    this.change(
      args.mediaId,
      (d) => ({ ...d, manualSpeakers: [...(d.manualSpeakers ?? []), args.speakerId] }),
      args.pushHistory,
    );
  }

  /** Casts a voice and, in the same step, turns the listed ready takes stale. */
  setSpeakerVoice(args: {
    mediaId: string;
    speakerId: string;
    assignment: SpeakerVoiceAssignment;
    affectedTakeIds: readonly string[];
    pushHistory: boolean;
  }): void {
    const affected = new Set(args.affectedTakeIds);
    this.change(
      args.mediaId,
      (d) => ({
        ...d,
        speakerVoices: { ...d.speakerVoices, [args.speakerId]: args.assignment },
        takes: d.takes.map((t) => (affected.has(t.id) && t.status === "ready" ? { ...t, status: "stale" } : t)),
      }),
      args.pushHistory,
    );
  }

  /** Patches a take, appending a one-group take when none has that id. */
  patchTake(args: {
    mediaId: string;
    takeId: string;
    patch: Partial<DubTake>;
    pushHistory: boolean;
    before?: DubbingMediaData;
  }): void {
    const { takeId, patch } = args;
    this.change(
      args.mediaId,
      (d) => {
        const found = d.takes.some((t) => t.id === takeId);
        const takes = found
          ? d.takes.map((t) => (t.id === takeId ? patched(t, patch) : t))
          : [
              ...d.takes,
              patched(
                { id: takeId, clauseGroupIds: [takeId], origin: "auto", status: "idle", targetDurationMs: 0 },
                patch,
              ),
            ];
        return { ...d, takes };
      },
      args.pushHistory,
      args.before,
    );
  }

  /** Patches several stored takes in one change, never an undo step; ids not stored are passed over. */
  patchTakes(args: { mediaId: string; patches: readonly { takeId: string; patch: Partial<DubTake> }[] }): void {
    if (args.patches.length === 0) return;
    const byId = new Map(args.patches.map((p) => [p.takeId, p.patch]));
    this.change(
      args.mediaId,
      (d) => ({
        ...d,
        takes: d.takes.map((t) => {
          const patch = byId.get(t.id);
          return patch ? patched(t, patch) : t;
        }),
      }),
      false,
    );
  }

  /** Replaces the take list; never an undo step. */
  setTakes(args: { mediaId: string; takes: DubTake[] }): void {
    this.change(args.mediaId, (d) => ({ ...d, takes: args.takes }), false);
  }

  setTakeOverrides(args: { mediaId: string; overrides: TakeOverride[]; pushHistory: boolean }): void {
    this.change(args.mediaId, (d) => ({ ...d, takeOverrides: args.overrides }), args.pushHistory);
  }

  mergeTakes(args: { mediaId: string; clauseGroupIds: string[]; pushHistory: boolean }): void {
    if (args.clauseGroupIds.length < 2) return;
    this.appendOverride(args.mediaId, { kind: "merge", clauseGroupIds: [...args.clauseGroupIds] }, args.pushHistory);
  }

  splitTake(args: { mediaId: string; clauseGroupId: string; pushHistory: boolean }): void {
    this.appendOverride(args.mediaId, { kind: "split", clauseGroupId: args.clauseGroupId }, args.pushHistory);
  }

  private appendOverride(mediaId: string, override: TakeOverride, pushHistory: boolean): void {
    this.change(mediaId, (d) => ({ ...d, takeOverrides: [...(d.takeOverrides ?? []), override] }), pushHistory);
  }

  /**
   * Gives the take's clause groups another speaker, as one undo step that also
   * brings back the takes as they were (the takes are derived again from the groups).
   */
  reassignTakeSpeaker(args: { mediaId: string; clauseGroupIds: readonly string[]; speakerId: string | null }): void {
    if (!this.editor.project.getActiveOrNull()) return;
    const keepTakes = new UpdateDubbingMediaCommand<Entry>(this.editor, args.mediaId, (current) =>
      readMediaData(current),
    );
    const reassign = args.clauseGroupIds.map(
      (id) => new ReassignSpeakerCommand(this.editor, args.mediaId, id, args.speakerId),
    );
    this.run(new BatchCommand([keepTakes, ...reassign]), true);
  }
}
