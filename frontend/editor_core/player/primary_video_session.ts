import type { TimelineTrack } from "../model";
import type { PlaybackManager } from "../playback/playback_manager";
import type { LoadRequest, MpvPlaybackController } from "./mpv_playback_controller";

export type PrimaryVideoStatus = "idle" | "loading" | "ready" | "error";

export interface PrimaryVideoState {
  status: PrimaryVideoStatus;
  requiresMpv: boolean;
  errorMessage: string | null;
}

export const IDLE_STATE: PrimaryVideoState = { status: "idle", requiresMpv: false, errorMessage: null };

export function blockReasonFor(state: PrimaryVideoState): string | null {
  switch (state.status) {
    case "loading":
      return "Video playback is preparing. Wait for the video to finish loading.";
    case "error":
      return state.errorMessage
        ? `Video playback is unavailable: ${state.errorMessage}`
        : "Video playback is unavailable.";
    default:
      return null;
  }
}

/** Turns a primary-video load into a state, and keeps the player following the clock while ready. */
export class PrimaryVideoSession {
  private unfollow: (() => void)[] = [];
  private generation = 0;

  /** `muteOriginal`: the original sound is silenced (dubbing mode plays the dub). */
  constructor(
    readonly controller: MpvPlaybackController,
    private readonly getTracks: () => TimelineTrack[],
    private readonly muteOriginal: () => boolean = () => false,
  ) {}

  async load(input: LoadRequest): Promise<PrimaryVideoState> {
    const generation = ++this.generation;
    await this.dispose(false);
    const { playback } = input;
    playback.setPrimaryPlaybackBlockReason(
      blockReasonFor({ status: "loading", requiresMpv: true, errorMessage: null }),
    );
    let state: PrimaryVideoState;
    try {
      const result = await this.controller.loadPrimaryVideo({
        ...input,
        muteOriginal: this.muteOriginal,
        isCancelled: () => generation !== this.generation || input.isCancelled?.() === true,
      });
      if (result.ready) {
        // Disposed as the load finished: the player is gone, there is nothing to follow.
        if (generation === this.generation) this.follow(playback);
        state = { status: "ready", requiresMpv: true, errorMessage: null };
      } else state = { status: "loading", requiresMpv: true, errorMessage: null };
    } catch (error) {
      state = { status: "error", requiresMpv: true, errorMessage: this.controller.errorMessage(error) };
    }
    if (generation === this.generation) playback.setPrimaryPlaybackBlockReason(blockReasonFor(state));
    return state;
  }

  private follow(playback: PlaybackManager): void {
    const c = this.controller;
    const quiet = (p: Promise<unknown>) => void p.catch(() => undefined);
    this.unfollow = [
      playback.onModeChange(({ previous, current }) => {
        if (previous === "playing" && current !== "playing") c.handleLeavingPlayback();
        if (previous === "playing" || current === "playing")
          quiet(c.syncPlayState({ isPlaying: current === "playing" }));
      }),
      playback.onSeek(() => {
        if (!c.isSeekFromPlayer()) quiet(c.syncSeek());
      }),
      playback.subscribe(() =>
        quiet(c.syncVolume({ playback, tracks: this.getTracks(), muteOriginal: this.muteOriginal() })),
      ),
    ];
  }

  /** Re-applies the volume after a change the clock does not announce (the dub A/B choice). */
  syncVolume(playback: PlaybackManager): Promise<void> {
    return this.controller
      .syncVolume({ playback, tracks: this.getTracks(), muteOriginal: this.muteOriginal() })
      .catch(() => undefined);
  }

  async dispose(bumpGeneration = true): Promise<void> {
    if (bumpGeneration) this.generation++;
    for (const u of this.unfollow) u();
    this.unfollow = [];
    // Reaches a load still opening its file too, which then stops at once.
    await this.controller.dispose();
  }
}
