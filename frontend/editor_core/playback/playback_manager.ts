import { Notifier } from "../notifier";
import { browserFrameClock, type FrameClock } from "./frame_clock";

export type PlaybackMode = "paused" | "playing" | "scrubbing";

export const DRIFT_SNAP_SECONDS = 0.5;
export const REANCHOR_DEADLINE_MS = 5000;
const DRIFT_STEP = 0.05;
// Without compositing the web view runs animation frames faster than the
// screen (about 100 a second while the video plays); a tick each 3/4 of a
// 60 Hz frame at most keeps every listener's work to the screen's pace.
const MIN_TICK_MS = (1000 / 60) * 0.75;
// Without compositing the web view paints, per display, the bounding box of all
// that changed since the last one: a video frame and a change far from it (the
// timeline's playhead, the caption list's active row) in one display repaint
// everything between them. A video frame is drawn when it arrives and shown
// by the next display, which runs the animation frame callbacks first: the
// clock moves its listeners (the playhead) only in frames that show no new
// video frame; the listeners beside the video (time display, scrub bar,
// overlay) move with the video frames, and with the ticks once none came
// within this time.
const VIDEO_HOLD_MS = 1000 / 30;
// A video frame that arrives once the playhead has been still this long waits
// for the playhead's next move and is drawn right after that display, in one
// of its own, so video frames coming as fast as the displays cannot hold the
// playhead still.
const PLAYHEAD_FIRST_MS = VIDEO_HOLD_MS / 2;

/** A listener moved in an animation frame of its own while playing, when `due` says it has a change. */
export interface OwnFrameListener {
  due(): boolean;
  move(): void;
}

interface Anchor {
  wallTime: number;
  timelineTime: number;
  driftCorrection: number;
  awaitingExternalReanchor: boolean;
  deadline: number;
}

/**
 * The timeline clock: runs on the wall clock while playing and is pulled
 * into step by the native player and the audio engine.
 */
export class PlaybackManager extends Notifier {
  mode: PlaybackMode = "paused";
  isScrubbing = false;
  isEnded = false;
  currentTime = 0;
  volume = 1;
  muted = false;
  previousVolume = 1;
  subtitleOffsetMs = 0;
  subtitleScale = 1;
  primaryPlaybackBlockReason: string | null = null;
  private anchor: Anchor = {
    wallTime: 0,
    timelineTime: 0,
    driftCorrection: 0,
    awaitingExternalReanchor: false,
    deadline: 0,
  };
  private frame: number | null = null;
  private lastTick = -Infinity;
  private lastBeside = -Infinity;
  private lastVideo = -Infinity;
  private videoSinceFrame = false;
  private heldVideo: (() => boolean) | null = null;
  private besideVideo = new Set<() => void>();
  private ownFrame = new Set<OwnFrameListener>();
  private seekListeners = new Set<(time: number) => void>();
  private modeListeners = new Set<(change: { previous: PlaybackMode; current: PlaybackMode; time: number }) => void>();

  constructor(
    private readonly getDuration: () => number,
    private readonly clock: FrameClock = browserFrameClock,
  ) {
    super();
  }

  /**
   * A listener whose changes lie in or next to the video's box (the time
   * display, the scrub bar, the overlay). While video frames are painted it
   * moves with each one, in the display that shows it, rather than with the
   * clock's ticks; every other change reaches it as it reaches `subscribe`'s.
   */
  subscribeBesideVideo(listener: () => void): () => void {
    this.besideVideo.add(listener);
    return () => {
      this.besideVideo.delete(listener);
    };
  }

  /**
   * A listener far from both the video and the playhead (the caption list's
   * active row). While playing it moves in an animation frame that carries
   * neither; every other change reaches it as it reaches `subscribe`'s.
   */
  subscribeOwnFrame(listener: OwnFrameListener): () => void {
    this.ownFrame.add(listener);
    return () => {
      this.ownFrame.delete(listener);
    };
  }

  /** Tells every listener; a tick leaves out those in frames of their own, and while video frames come those beside the video. */
  override notify(tick?: "tick" | "apart-from-video"): void {
    super.notify();
    if (!tick) for (const listener of [...this.ownFrame]) listener.move();
    if (tick === "apart-from-video") return;
    this.lastBeside = this.clock.now();
    for (const listener of [...this.besideVideo]) listener();
  }

  isPlaying(): boolean {
    return this.mode === "playing";
  }

  play(): void {
    if (this.primaryPlaybackBlockReason) return this.notify();
    const duration = this.getDuration();
    if (this.isEnded || (duration > 0 && this.currentTime >= duration)) this.seek({ time: 0 });
    this.isEnded = false;
    this.anchor = { ...this.anchor, wallTime: this.clock.now(), timelineTime: this.currentTime, driftCorrection: 0 };
    this.videoSinceFrame = false;
    this.setMode("playing");
    this.scheduleTick();
    this.notify();
  }

  pause(): void {
    const next: PlaybackMode = this.isScrubbing ? "scrubbing" : "paused";
    if (this.mode === "playing") {
      this.stopTick();
      this.showHeldVideo();
      this.anchor.awaitingExternalReanchor = false;
    }
    if (this.mode !== next) this.setMode(next);
    this.notify();
  }

  toggle(): void {
    if (this.isPlaying()) this.pause();
    else this.play();
  }

  seek({ time, fromInternal = false }: { time: number; fromInternal?: boolean }): void {
    if (fromInternal && this.isEnded) return;
    const duration = this.getDuration();
    const clamped = Math.max(0, duration > 0 ? Math.min(time, duration) : time);
    this.currentTime = Number.isFinite(clamped) ? clamped : 0;
    if (!fromInternal) this.isEnded = false;
    if (this.isPlaying()) {
      this.anchor.wallTime = this.clock.now();
      this.anchor.timelineTime = this.currentTime;
      this.anchor.driftCorrection = 0;
    }
    if (fromInternal) this.anchor.awaitingExternalReanchor = false;
    else {
      this.anchor.awaitingExternalReanchor = true;
      this.anchor.deadline = this.clock.now() + REANCHOR_DEADLINE_MS;
    }
    this.notify();
    for (const listener of [...this.seekListeners]) listener(this.currentTime);
  }

  setVolume({ volume }: { volume: number }): void {
    const v = Math.min(1, Math.max(0, Number.isFinite(volume) ? volume : 0));
    this.volume = v;
    this.muted = v === 0;
    if (v > 0) this.previousVolume = v;
    this.notify();
  }

  mute(): void {
    if (this.volume > 0) this.previousVolume = this.volume;
    this.volume = 0;
    this.muted = true;
    this.notify();
  }

  unmute(): void {
    this.volume = this.previousVolume > 0 ? this.previousVolume : 1;
    this.muted = false;
    this.notify();
  }

  toggleMute(): void {
    if (this.muted) this.unmute();
    else this.mute();
  }

  setScrubbing({ isScrubbing }: { isScrubbing: boolean }): void {
    this.isScrubbing = isScrubbing;
    if (!this.isPlaying()) {
      const next: PlaybackMode = isScrubbing ? "scrubbing" : "paused";
      if (next !== this.mode) this.setMode(next);
    }
    this.notify();
  }

  /** An outside clock's position: snaps on a large drift, else smooths it away. */
  anchorClock(externalTime: number): void {
    if (!this.isPlaying() || !Number.isFinite(externalTime)) return;
    const now = this.clock.now();
    if (this.anchor.awaitingExternalReanchor) {
      this.anchor = {
        wallTime: now,
        timelineTime: externalTime,
        driftCorrection: 0,
        awaitingExternalReanchor: false,
        deadline: 0,
      };
      this.currentTime = externalTime;
      this.notify();
      return;
    }
    const drift = externalTime - this.clockTime(now);
    if (Math.abs(drift) > DRIFT_SNAP_SECONDS) {
      this.anchor = { ...this.anchor, wallTime: now, timelineTime: externalTime, driftCorrection: 0 };
      this.currentTime = externalTime;
      this.notify();
    } else {
      this.anchor.driftCorrection = drift;
    }
  }

  setSubtitleOffsetMs(offset: number): void {
    this.subtitleOffsetMs = Number.isFinite(offset) ? offset : 0;
    this.notify();
  }

  setSubtitleScale(scale: number): void {
    this.subtitleScale = !Number.isFinite(scale) || scale <= 0 ? 1 : Math.min(1.02, Math.max(0.98, scale));
    this.notify();
  }

  getSubtitleTime(): number {
    return (this.currentTime - this.subtitleOffsetMs / 1000) * this.subtitleScale;
  }

  setPrimaryPlaybackBlockReason(reason: string | null): void {
    if (reason === this.primaryPlaybackBlockReason) return this.notify();
    this.primaryPlaybackBlockReason = reason;
    if (reason && this.isPlaying()) this.pause();
    else this.notify();
  }

  /**
   * A video frame to show: drawn at once, unless the clock is playing and its
   * next animation frame must move the playhead; then drawn right after it.
   */
  presentVideoFrame(draw: () => boolean): void {
    if (!this.isPlaying()) {
      draw();
      return;
    }
    const held = this.heldVideo;
    if (held) {
      // Two before one animation frame: both are drawn, in order.
      this.heldVideo = () => {
        const earlier = held();
        return draw() || earlier;
      };
      return;
    }
    const now = this.clock.now();
    // While the clock waits for the player's position it moves nothing to wait for.
    if (now - this.lastTick >= PLAYHEAD_FIRST_MS && !this.anchor.awaitingExternalReanchor) this.heldVideo = draw;
    else this.showVideo(draw, now);
  }

  onSeek(listener: (time: number) => void): () => void {
    this.seekListeners.add(listener);
    return () => this.seekListeners.delete(listener);
  }

  onModeChange(
    listener: (change: { previous: PlaybackMode; current: PlaybackMode; time: number }) => void,
  ): () => void {
    this.modeListeners.add(listener);
    return () => this.modeListeners.delete(listener);
  }

  dispose(): void {
    this.stopTick();
    this.mode = "paused";
    this.isScrubbing = false;
    this.isEnded = false;
    this.currentTime = 0;
    this.subtitleOffsetMs = 0;
    this.subtitleScale = 1;
    this.primaryPlaybackBlockReason = null;
    this.anchor = { wallTime: 0, timelineTime: 0, driftCorrection: 0, awaitingExternalReanchor: false, deadline: 0 };
    this.seekListeners.clear();
    this.modeListeners.clear();
    this.heldVideo = null;
    this.besideVideo.clear();
    this.ownFrame.clear();
    this.dropListeners();
  }

  private clockTime(now: number): number {
    return this.anchor.timelineTime + (now - this.anchor.wallTime) / 1000;
  }

  private setMode(mode: PlaybackMode): void {
    const previous = this.mode;
    this.mode = mode;
    for (const listener of [...this.modeListeners]) listener({ previous, current: mode, time: this.currentTime });
  }

  private scheduleTick(): void {
    if (this.frame !== null) return;
    this.frame = this.clock.requestFrame(() => {
      this.frame = null;
      if (!this.isPlaying()) return;
      this.tick();
      if (this.isPlaying()) this.scheduleTick();
    });
  }

  private stopTick(): void {
    if (this.frame !== null) this.clock.cancelFrame(this.frame);
    this.frame = null;
  }

  private tick(): void {
    const now = this.clock.now();
    const video = this.videoSinceFrame;
    this.videoSinceFrame = false;
    if (!video && !this.heldVideo) {
      const own = [...this.ownFrame].filter((listener) => listener.due());
      if (own.length > 0) {
        for (const listener of own) listener.move();
        return;
      }
    }
    const since = now - this.lastTick;
    if (since < MIN_TICK_MS || video) return;
    if (this.moveClock(now) && this.isPlaying()) {
      if (this.heldVideo) this.clock.afterFrame(() => this.showHeldVideo());
    } else this.showHeldVideo();
  }

  private showHeldVideo(): void {
    const held = this.heldVideo;
    this.heldVideo = null;
    if (held) this.showVideo(held, this.clock.now());
  }

  /** Draws a video frame and moves the listeners beside it. */
  private showVideo(draw: () => boolean, now: number): void {
    if (!draw()) return;
    this.videoSinceFrame = true;
    this.lastVideo = now;
    if (!this.isPlaying() || this.besideVideo.size === 0 || now - this.lastBeside < MIN_TICK_MS) return;
    if (this.anchor.awaitingExternalReanchor && now < this.anchor.deadline) return;
    const time = this.clockTime(now);
    const duration = this.getDuration();
    // The end is the tick's to handle.
    if (duration > 0 && time >= duration) return;
    this.currentTime = time;
    this.lastBeside = now;
    for (const listener of [...this.besideVideo]) listener();
  }

  /** Moves the clock and its listeners; whether anything moved. */
  private moveClock(now: number): boolean {
    this.lastTick = now;
    const a = this.anchor;
    if (a.awaitingExternalReanchor) {
      if (now < a.deadline) return false;
      a.awaitingExternalReanchor = false;
      a.wallTime = now;
    }
    if (Math.abs(a.driftCorrection) > 0.001) {
      const step = a.driftCorrection * DRIFT_STEP;
      a.timelineTime += step;
      a.driftCorrection -= step;
    }
    const time = this.clockTime(now);
    const duration = this.getDuration();
    if (duration > 0 && time >= duration) {
      this.currentTime = duration;
      this.isEnded = true;
      this.pause();
      for (const listener of [...this.seekListeners]) listener(duration);
      return true;
    }
    this.currentTime = time;
    this.notify(now - this.lastVideo < VIDEO_HOLD_MS ? "apart-from-video" : "tick");
    return true;
  }
}
