import type { NativePort } from "../native_port";
import type { TimelineTrack } from "../model";
import type { PlaybackManager } from "../playback/playback_manager";
import type { FrameTarget, MpvCommandAdapter } from "./mpv_command_adapter";
import { normalizePlayerError } from "./player_error";

export const RESTART_WAIT_MS = 800;
export const SEEK_RESTART_WAIT_MS = 2000;
export const FILE_LOAD_TIMEOUT_MS = 10_000;
const POSITION_TOLERANCE = 1 / 24;
const SCALE_THRESHOLD_MS = 20;

export interface CanonicalAudioMeta {
  durationMs: number;
  syncOffsetMs: number;
  sampleRate: number;
  channels: number;
}

export interface LoadRequest {
  filePath: string;
  projectId?: string;
  mediaId?: string;
  tracks: TimelineTrack[];
  playback: PlaybackManager;
  isCancelled?(): boolean;
  /** The original sound is silenced (dubbing mode); false when absent. */
  muteOriginal?(): boolean;
  /** Called once the player has been asked to open the file. */
  onFileRequested?(): void;
}

export type LoadResult = { ready: false } | { ready: true; dispose(): Promise<void> };

const metaCache = new Map<string, Promise<CanonicalAudioMeta | null>>();

/** Forgets the canonical audio metadata of a removed media item. */
export function forgetCanonicalAudioMeta(projectId: string, mediaId: string): void {
  metaCache.delete(`${projectId}:${mediaId}`);
}

/** One queue for every player call; seeks coalesce; the player and the clock stay in step. */
export class MpvPlaybackController {
  private tail: Promise<unknown> = Promise.resolve();
  private pendingSeek: number | null = null;
  private drain: Promise<void> | null = null;
  private loadNumber = 0;
  private current: { number: number; dispose(): Promise<void> } | null = null;
  /** The load that last started the player, until it tears it down. */
  private playerOwner: number | null = null;
  private syncing = false;
  private clockSeeks = 0;
  private pausedSeekTarget: number | null = null;
  private pauseReanchorDue = false;
  private lastVolume: number | null = null;
  private wavDurationMs: number | null = null;
  private playerDurationMs: number | null = null;
  private syncOffsetMs = 0;
  private scaleLogged = false;
  private playback: PlaybackManager | null = null;
  private seekFromPlayer = false;

  constructor(
    readonly adapter: MpvCommandAdapter,
    private readonly port: NativePort,
  ) {}

  /** Runs a call after the previous one settled. */
  enqueue<T>(name: string, call: () => Promise<T>): Promise<T> {
    const run = this.tail.then(call).catch((error: unknown) => {
      const normalized = normalizePlayerError(error);
      console.warn(`[mpv] ${name} failed`, normalized);
      throw normalized;
    });
    this.tail = run.catch(() => undefined);
    return run;
  }

  play() {
    return this.enqueue("play", () => this.adapter.play());
  }
  pause() {
    return this.enqueue("pause", () => this.adapter.pause());
  }
  seek(time: number) {
    return this.enqueue("seek", () => this.adapter.seek(time));
  }
  setVolume(volume: number) {
    return this.enqueue("setVolume", () => this.adapter.setVolume(volume));
  }

  /** Records the seek; only the latest of a burst is sent after the one in flight. */
  scheduleSeek(time: number): Promise<void> {
    this.pendingSeek = time;
    if (this.drain) return this.drain;
    this.drain = this.enqueue("seek", async () => {
      while (this.pendingSeek !== null) {
        const next = this.pendingSeek;
        this.pendingSeek = null;
        await this.adapter.seek(next);
      }
    }).finally(() => {
      this.drain = null;
    });
    return this.drain;
  }

  seekAndRenderFrame(args: {
    time: number;
    width: number;
    height: number;
    canvas: FrameTarget;
    shouldPaint?: () => boolean;
    skipRestartWait?: boolean;
  }): Promise<boolean> {
    if (args.skipRestartWait) {
      void this.scheduleSeek(args.time).catch(() => undefined);
      if (args.shouldPaint && !args.shouldPaint()) return Promise.resolve(false);
      return this.adapter.renderToCanvas(args.width, args.height, args.canvas, args.shouldPaint);
    }
    return this.enqueue("seekAndRenderFrame", () =>
      this.adapter.seekAndRenderFrame({ ...args, timeoutMs: RESTART_WAIT_MS }),
    );
  }

  errorMessage(error: unknown): string {
    return normalizePlayerError(error).message;
  }

  async loadPrimaryVideo(request: LoadRequest): Promise<LoadResult> {
    const number = ++this.loadNumber;
    const previous = this.current;
    const { playback } = request;
    let waiter: { promise: Promise<void>; resolve(): void; cancel(): void } | null = null;
    let unsubscribe: (() => void) | null = null;
    // Only the load that last started the player tears it down: a stale load's
    // teardown, however late, must not take a newer load's player.
    const releasePlayer = async () => {
      if (this.playerOwner !== number) return;
      this.playerOwner = null;
      this.syncing = false;
      this.pausedSeekTarget = null;
      this.pauseReanchorDue = false;
      this.lastVolume = null;
      playback.setSubtitleOffsetMs(0);
      playback.setSubtitleScale(1);
      try {
        await this.adapter.destroy();
      } catch {
        // The player is gone either way.
      }
    };
    const dispose = async () => {
      unsubscribe?.();
      unsubscribe = null;
      waiter?.cancel();
      if (this.current?.number === number) this.current = null;
      await releasePlayer();
    };
    const stale = () => number !== this.loadNumber || request.isCancelled?.() === true;
    this.current = { number, dispose };
    const bail = async (): Promise<LoadResult> => {
      await dispose();
      return { ready: false };
    };
    await previous?.dispose();
    if (stale()) return bail();
    this.playback = playback;

    await this.enqueue("init", async () => {
      this.playerOwner = number;
      await this.adapter.init();
      // Disposed while the player was starting: nothing newer has started one since, so it goes now.
      if (this.playerOwner === null) await this.adapter.destroy();
    });
    if (stale()) return bail();

    const fileLoaded = fileLoadWaiter();
    waiter = fileLoaded;
    this.wavDurationMs = null;
    this.playerDurationMs = null;
    this.syncOffsetMs = 0;
    this.scaleLogged = false;
    unsubscribe = await this.adapter.subscribe({
      onTimePos: (time) => {
        if (this.syncing) return;
        if (playback.isPlaying()) playback.anchorClock(time);
        else if (this.pausedSeekTarget !== null) {
          // Positions reported before a paused seek lands (events come late when
          // the page is busy) are older than the clock: wait for the target.
          if (Math.abs(time - this.pausedSeekTarget) <= POSITION_TOLERANCE) this.pausedSeekTarget = null;
        } else if (Math.abs(time - playback.currentTime) > POSITION_TOLERANCE) this.seekClockFromPlayer(time);
      },
      onPlaybackRestart: () => {
        this.syncing = false;
      },
      onEndFile: (reason) => {
        if (reason === "eof") playback.pause();
      },
      onDuration: (seconds) => {
        this.playerDurationMs = seconds * 1000;
        this.updateScale();
      },
      onFileLoaded: () => waiter?.resolve(),
    });
    if (stale()) return bail();

    try {
      // Opened paused (the frames taken while it opens do not play it on); the
      // load ends with a restart of its own: taken here, it cannot release the
      // next seek's wait before that seek's frame is ready. On a busy page it may
      // come with the file-loaded event, before the command's reply.
      await this.enqueue("loadFile", async () => {
        await this.adapter.pause().catch(() => undefined);
        await this.adapter.restartTakingFrames(SEEK_RESTART_WAIT_MS, async () => {
          const sent = this.adapter.loadFile(request.filePath);
          request.onFileRequested?.();
          await sent;
          await fileLoaded.promise;
        });
      });
    } catch (error) {
      fileLoaded.cancel();
      await dispose();
      throw error;
    }
    if (stale()) return bail();

    await this.syncVolume({
      playback,
      tracks: request.tracks,
      muteOriginal: request.muteOriginal?.() ?? false,
    }).catch(() => undefined);
    playback.setSubtitleOffsetMs(0);
    playback.setSubtitleScale(1);
    if (stale()) return bail();

    if (request.projectId && request.mediaId) {
      void this.canonicalMeta(request.projectId, request.mediaId).then((meta) => {
        if (!meta || stale()) return;
        this.wavDurationMs = meta.durationMs;
        this.syncOffsetMs = meta.syncOffsetMs;
        playback.setSubtitleOffsetMs(meta.syncOffsetMs);
        this.updateScale();
      });
    }
    if (playback.currentTime > 0) await this.seek(playback.currentTime).catch(() => undefined);
    if (stale()) return bail();
    return { ready: true, dispose };
  }

  private canonicalMeta(projectId: string, mediaId: string): Promise<CanonicalAudioMeta | null> {
    const key = `${projectId}:${mediaId}`;
    let pending = metaCache.get(key);
    if (!pending) {
      pending = this.port.invoke("get_canonical_audio_meta", { projectId, mediaId }).catch(() => {
        metaCache.delete(key);
        return null;
      });
      metaCache.set(key, pending);
    }
    return pending;
  }

  private updateScale(): void {
    const d = this.wavDurationMs;
    const f = this.playerDurationMs;
    if (d === null || f === null || !this.playback) return;
    const scale = subtitleScaleFor(d, f);
    this.playback.setSubtitleScale(scale);
    if (this.scaleLogged) return;
    this.scaleLogged = true;
    console.info(
      `[sync] wav=${(d / 1000).toFixed(3)}s mpv=${(f / 1000).toFixed(3)}s diff=${(d - f).toFixed(1)}ms offset=${this.syncOffsetMs.toFixed(1)}ms scale=${scale.toFixed(6)}`,
    );
  }

  /** True while the clock is being moved to the player's position (not to be sent back). */
  isSeekFromPlayer(): boolean {
    return this.seekFromPlayer;
  }

  private seekClockFromPlayer(time: number): void {
    this.seekFromPlayer = true;
    try {
      this.playback?.seek({ time, fromInternal: true });
    } finally {
      this.seekFromPlayer = false;
    }
  }

  /** Leaving "playing": the next pause reads the player's position back. */
  handleLeavingPlayback(): void {
    this.syncing = true;
    this.pauseReanchorDue = true;
  }

  async syncPlayState({ isPlaying }: { isPlaying: boolean }): Promise<void> {
    const playback = this.playback;
    if (!this.current || !playback) return;
    if (isPlaying) {
      this.pausedSeekTarget = null;
      this.syncing = true;
      await this.seek(playback.currentTime);
      await this.play();
      return;
    }
    const seeks = this.clockSeeks;
    await this.pause();
    if (this.pauseReanchorDue) {
      this.pauseReanchorDue = false;
      const position = await this.enqueue("getTimePos", () => this.adapter.getTimePos());
      // A seek made since the pause began is newer than the position read back.
      if (seeks !== this.clockSeeks) return;
      if (Number.isFinite(position)) this.seekClockFromPlayer(position);
      this.syncing = false;
    }
  }

  /** A clock seek that did not come from the player. */
  async syncSeek(): Promise<void> {
    const playback = this.playback;
    if (!this.current || !playback) return;
    this.clockSeeks++;
    const time = playback.currentTime;
    if (playback.isScrubbing) return void (await this.scheduleSeek(time));
    if (playback.isPlaying()) {
      await this.enqueue("seek", async () => {
        await this.adapter.pause();
        const restarted = this.adapter.waitForPlaybackRestart(SEEK_RESTART_WAIT_MS);
        await this.adapter.seek(time);
        await restarted;
        await this.adapter.play();
      });
      return;
    }
    this.pausedSeekTarget = time;
    await this.seek(time);
  }

  async syncVolume({
    playback,
    tracks,
    muteOriginal,
  }: {
    playback: PlaybackManager;
    tracks: TimelineTrack[];
    muteOriginal: boolean;
  }): Promise<void> {
    const main = tracks.find((t) => t.type === "video" && t.isMain);
    const volume = playback.muted || main?.muted || muteOriginal ? 0 : playback.volume * 100;
    if (volume === this.lastVolume) return;
    this.lastVolume = volume;
    await this.setVolume(volume);
  }

  async dispose(): Promise<void> {
    this.loadNumber++;
    await this.current?.dispose();
  }
}

export function subtitleScaleFor(wavMs: number, playerMs: number): number {
  return Math.abs(wavMs - playerMs) > SCALE_THRESHOLD_MS && playerMs > 0 ? wavMs / playerMs : 1;
}

function fileLoadWaiter() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  const timer = setTimeout(() => reject(new Error("mpv file load timeout")), FILE_LOAD_TIMEOUT_MS);
  promise.catch(() => undefined);
  return {
    promise,
    resolve: () => {
      clearTimeout(timer);
      resolve();
    },
    cancel: () => {
      clearTimeout(timer);
      resolve();
    },
  };
}
