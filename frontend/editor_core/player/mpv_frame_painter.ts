import type { FrameClock } from "../playback/frame_clock";
import type { PlaybackManager } from "../playback/playback_manager";
import type { FrameTarget } from "./mpv_command_adapter";
import type { MpvPlaybackController } from "./mpv_playback_controller";
import {
  PLAYBACK_CAP,
  STILL_CAP,
  canvasBitmapSize,
  halfSize,
  mpvTimeForTimeline,
  renderSizeWithin,
  type PrimaryVideo,
  type Size,
} from "./render_sizes";

export interface PainterDeps {
  controller: MpvPlaybackController;
  playback: PlaybackManager;
  clock: FrameClock;
  isPlayerReady(): boolean;
  getCanvas(): FrameTarget | null;
  getProjectCanvasSize(): Size;
  getDisplaySize(): Size;
  devicePixelRatio(): number;
  getFps(): number;
  getPrimaryVideo(): PrimaryVideo | null;
}

const PULL_SLACK_MS = 4;
const WATCHDOG_MS = 100;

/** Decides when player frames are rendered into the preview canvas, and at what size. */
export class MpvFramePainter {
  private generation = 0;
  private showCurrentNext = false;
  private stillBusy = false;
  private stillAgain = false;
  private stillFrame: number | null = null;
  private lastStill = -Infinity;

  constructor(private readonly deps: PainterDeps) {}

  private rate(): number {
    return Math.min(60, Math.max(1, this.deps.getFps() || 30));
  }

  private periodMs(): number {
    return 1000 / this.rate();
  }

  /** Seeks to the playhead's frame and draws it; whether it was drawn. */
  async paintStillFrame(): Promise<boolean> {
    const { deps } = this;
    const canvas = deps.getCanvas();
    if (!deps.isPlayerReady() || !canvas) return false;
    const rate = this.rate();
    const snapped = Math.floor(deps.playback.currentTime * rate) / rate;
    const time = mpvTimeForTimeline(deps.getPrimaryVideo(), snapped);
    if (time === null) return false;
    const scrubbing = deps.playback.isScrubbing;
    const project = deps.getProjectCanvasSize();
    const base = scrubbing ? halfSize(project) : project;
    const size = renderSizeWithin(base.width, base.height, STILL_CAP.width, STILL_CAP.height);
    const generation = this.generation;
    try {
      return await deps.controller.seekAndRenderFrame({
        time,
        ...size,
        canvas,
        shouldPaint: () => generation === this.generation,
        skipRestartWait: scrubbing,
      });
    } catch (error) {
      console.warn("Failed to render mpv preview frame:", error);
      return false;
    }
  }

  async paintCurrentMpvFrame(): Promise<void> {
    const canvas = this.deps.getCanvas();
    if (!this.deps.isPlayerReady() || !canvas) return;
    const size = renderSizeWithin(canvas.width, canvas.height, STILL_CAP.width, STILL_CAP.height);
    const generation = this.generation;
    try {
      await this.deps.controller.enqueue("renderFrame", () =>
        this.deps.controller.adapter.renderToCanvas(
          size.width,
          size.height,
          canvas,
          () => generation === this.generation,
        ),
      );
    } catch (error) {
      console.warn("Failed to render current mpv preview frame:", error);
    }
  }

  /**
   * Pulls frames while playing; returns its stop function. A frame is pulled
   * as soon as the player says it has a new one (one pull in flight, at most
   * the project's rate) and handed to the clock when it arrives, which draws
   * it in the next animation frame that moves nothing far from it: waiting for
   * an animation frame before pulling added up to a frame's delay to every pull.
   */
  startPrimaryMpvFramePump(subscribeRenderUpdate: (callback: () => void) => () => void): () => void {
    const { deps } = this;
    const generation = ++this.generation;
    let inFlight = false;
    let wanted = false;
    let last = -Infinity;
    let waitTimer: ReturnType<typeof setTimeout> | null = null;
    const live = () => generation === this.generation;
    const pull = async () => {
      const canvas = deps.getCanvas();
      if (!canvas || !live()) return;
      inFlight = true;
      wanted = false;
      last = deps.clock.now();
      const size = canvasBitmapSize(deps.getDisplaySize(), deps.devicePixelRatio(), PLAYBACK_CAP);
      try {
        const { adapter } = deps.controller;
        const reply = await adapter.fetchFrame(size.width, size.height);
        // The clock draws it in an animation frame of the video's own.
        if (reply) deps.playback.presentVideoFrame(() => adapter.drawFrame(reply, canvas, live));
      } catch (error) {
        console.warn("Failed to render mpv playback frame:", error);
      } finally {
        inFlight = false;
      }
      if (wanted) request();
    };
    const request = () => {
      if (!live()) return;
      if (inFlight || waitTimer) {
        wanted = true;
        return;
      }
      // Updates come at the clip's rate with some jitter: one a little early
      // is pulled at once, one well inside the project's frame waits for it.
      const period = this.periodMs();
      const elapsed = deps.clock.now() - last;
      if (elapsed >= period - Math.min(PULL_SLACK_MS, period / 4)) return void pull();
      waitTimer = setTimeout(() => {
        waitTimer = null;
        void pull();
      }, period - elapsed);
    };
    const unsubscribe = subscribeRenderUpdate(request);
    // An update signalled before the listener was attached is never repeated:
    // pull anyway when none came for a while.
    const watchdog = setInterval(() => {
      if (deps.clock.now() - last >= WATCHDOG_MS) request();
    }, WATCHDOG_MS);
    request();
    return () => {
      unsubscribe();
      clearInterval(watchdog);
      if (waitTimer) clearTimeout(waitTimer);
      waitTimer = null;
      this.generation++;
    };
  }

  /** Paints a still frame after every clock seek while not playing; returns its stop function. */
  startEventDrivenStillPainting(): () => void {
    const { playback } = this.deps;
    const offSeek = playback.onSeek(() => {
      if (!playback.isPlaying()) this.requestStill();
    });
    const offMode = playback.onModeChange(({ previous, current }) => {
      if (previous === "scrubbing" && current !== "playing") return this.requestStill();
      if (previous === "playing" && current !== "playing") {
        this.showCurrentNext = this.deps.isPlayerReady();
        this.requestStill();
      }
    });
    return () => {
      offSeek();
      offMode();
      if (this.stillFrame !== null) this.deps.clock.cancelFrame(this.stillFrame);
      this.stillFrame = null;
    };
  }

  private requestStill(): void {
    if (this.stillBusy || this.stillFrame !== null) {
      this.stillAgain = true;
      return;
    }
    this.stillFrame = this.deps.clock.requestFrame(() => {
      this.stillFrame = null;
      const now = this.deps.clock.now();
      if (now - this.lastStill < this.periodMs()) {
        this.requestStill();
        return;
      }
      this.lastStill = now;
      this.stillBusy = true;
      const current = this.showCurrentNext;
      this.showCurrentNext = false;
      void (current ? this.paintCurrentMpvFrame() : this.paintStillFrame()).finally(() => {
        this.stillBusy = false;
        if (this.stillAgain) {
          this.stillAgain = false;
          this.requestStill();
        }
      });
    });
  }

  reset(): void {
    this.generation++;
    this.showCurrentNext = false;
    this.stillAgain = false;
  }

  dispose(): void {
    this.reset();
    if (this.stillFrame !== null) this.deps.clock.cancelFrame(this.stillFrame);
    this.stillFrame = null;
  }
}
