import type { NativePort } from "../native_port";

export interface FrameTarget {
  width: number;
  height: number;
  getContext(kind: "2d"): CanvasRenderingContext2D | null;
}

export interface PlayerEventHandlers {
  onTimePos?(time: number): void;
  onPauseChanged?(paused: boolean): void;
  onFileLoaded?(): void;
  onEndFile?(reason: string): void;
  onDuration?(seconds: number): void;
  onPlaybackRestart?(): void;
  onRenderUpdate?(): void;
}

const EVENTS: [keyof PlayerEventHandlers, string][] = [
  ["onTimePos", "mpv:time-pos"],
  ["onPauseChanged", "mpv:pause-changed"],
  ["onFileLoaded", "mpv:file-loaded"],
  ["onEndFile", "mpv:end-file"],
  ["onDuration", "mpv:duration"],
  ["onPlaybackRestart", "mpv:playback-restart"],
  ["onRenderUpdate", "mpv:render-update"],
];

/** Makes scratch canvases for scaled frames (an OffscreenCanvas in the webview). */
export type ScratchCanvasFactory = (
  width: number,
  height: number,
) => {
  getContext(kind: "2d"): OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
};

/** Frames taken only to let the player go on are rendered this small. */
const TAKEN_FRAME_SIZE = { width: 2, height: 2 };

const defaultScratch: ScratchCanvasFactory = (w, h) => new OffscreenCanvas(w, h);

// The program holds one player. Of the adapters on one port, the one that
// last started it owns it; an older adapter's teardown leaves it alone.
const playerOwners = new WeakMap<NativePort, MpvCommandAdapter>();

/** The player commands and events. */
export class MpvCommandAdapter {
  private initialised = false;
  private restartWaiters = new Set<() => void>();
  private restartUnlisten: (() => void) | null = null;
  private removeSubscribed: (() => void) | null = null;
  private extraUnlisteners = new Set<() => void>();
  // The last frame's reply, handed back for the next frame to be read into.
  private spares: ArrayBuffer[] = [];
  // One image per reply buffer: a new ImageData counts its whole size as fresh
  // memory to the script engine, which then collects every few seconds while playing.
  private readonly images = new WeakMap<ArrayBuffer, ImageData>();
  private scratch: (ReturnType<ScratchCanvasFactory> & { width?: number; height?: number }) | null = null;

  constructor(
    private readonly port: NativePort,
    private readonly makeScratch: ScratchCanvasFactory = defaultScratch,
  ) {}

  async init(): Promise<void> {
    if (this.initialised) await this.destroy();
    playerOwners.set(this.port, this);
    await this.port.invoke("mpv_init");
    this.initialised = true;
    this.restartUnlisten = await this.port.listen("mpv:playback-restart", () => this.releaseRestartWaiters());
  }

  async destroy(): Promise<void> {
    this.removeSubscribed?.();
    this.removeSubscribed = null;
    this.restartUnlisten?.();
    this.restartUnlisten = null;
    for (const u of this.extraUnlisteners) u();
    this.extraUnlisteners.clear();
    this.releaseRestartWaiters();
    if (!this.initialised) return;
    this.initialised = false;
    if (playerOwners.get(this.port) !== this) return;
    playerOwners.delete(this.port);
    await this.port.invoke("mpv_destroy");
  }

  isInitialised(): boolean {
    return this.initialised;
  }

  loadFile(path: string) {
    return this.port.invoke("mpv_load_file", { filePath: path });
  }
  play() {
    return this.port.invoke("mpv_play");
  }
  pause() {
    return this.port.invoke("mpv_pause");
  }
  seek(time: number) {
    return this.port.invoke("mpv_seek", { time });
  }
  stop() {
    return this.port.invoke("mpv_stop");
  }
  setVolume(volume: number) {
    return this.port.invoke("mpv_set_volume", { volume });
  }
  getTimePos(): Promise<number> {
    return this.port.invoke("mpv_get_time_pos");
  }

  waitForPlaybackRestart(timeoutMs: number): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.restartWaiters.delete(done);
        resolve();
      };
      const timer = setTimeout(done, timeoutMs);
      this.restartWaiters.add(done);
    });
  }

  /**
   * Runs `begin` (a load or a seek) and waits for the player's restart, taking
   * every frame it offers meanwhile. The player holds a decoded frame, and its
   * restart with it, until the page renders that frame (up to 200 ms a frame),
   * so a wait that renders nothing lasts that long. The frames taken are
   * rendered at 2 × 2 and not painted; a render also re-arms the player's
   * render-update signal, which stays quiet after one until something renders.
   */
  async restartTakingFrames(timeoutMs: number, begin: () => Promise<unknown>): Promise<void> {
    let restarted = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let release = () => {};
    const done = new Promise<void>((resolve) => (release = resolve));
    const waiter = () => {
      restarted = true;
      release();
    };
    this.restartWaiters.add(waiter);
    let waiting = true;
    let taking: Promise<unknown> | null = null;
    let again = false;
    const take = () => {
      if (!waiting) return;
      if (taking) return void (again = true);
      taking = this.port
        .invoke("mpv_render_frame", TAKEN_FRAME_SIZE)
        .catch(() => undefined)
        .finally(() => {
          taking = null;
          if (again) {
            again = false;
            take();
          }
        });
    };
    const unlisten = await this.port.listen("mpv:render-update", take);
    try {
      await begin();
      take();
      // The wait's own limit runs from the end of `begin`; a restart that came during it counts.
      if (!restarted)
        await Promise.race([done, new Promise<void>((resolve) => (timer = setTimeout(resolve, timeoutMs)))]);
    } finally {
      clearTimeout(timer);
      this.restartWaiters.delete(waiter);
      waiting = false;
      unlisten();
      await taking;
    }
  }

  private releaseRestartWaiters(): void {
    for (const waiter of [...this.restartWaiters]) waiter();
  }

  async renderToCanvas(
    width: number,
    height: number,
    canvas: FrameTarget,
    shouldPaint?: () => boolean,
  ): Promise<boolean> {
    const reply = await this.fetchFrame(width, height);
    return reply !== null && this.drawFrame(reply, canvas, shouldPaint);
  }

  /** The player's current frame as it came (two sizes, then RGBA), or null. */
  async fetchFrame(width: number, height: number): Promise<ArrayBuffer | null> {
    const spare = this.spares.pop();
    const reply = await this.port.invoke("mpv_render_frame", { width, height }, spare ? { reuse: spare } : undefined);
    return reply instanceof ArrayBuffer && reply.byteLength >= 8 ? reply : null;
  }

  /** Draws a fetched frame (unless `shouldPaint` says no); its buffer then serves a later fetch. */
  drawFrame(reply: ArrayBuffer, canvas: FrameTarget, shouldPaint?: () => boolean): boolean {
    try {
      if (shouldPaint && !shouldPaint()) return false;
      const view = new DataView(reply);
      const w = view.getUint32(0, true);
      const h = view.getUint32(4, true);
      if (w === 0 || h === 0 || reply.byteLength < 8 + w * h * 4) return false;
      // The pixels are read where they arrived; drawing copies them, so the
      // buffer can serve the next frame right after.
      let image = this.images.get(reply);
      if (!image || image.width !== w || image.height !== h) {
        image = new ImageData(new Uint8ClampedArray(reply, 8, w * h * 4), w, h);
        this.images.set(reply, image);
      }
      const ctx = canvas.getContext("2d");
      if (!ctx) return false;
      if (w === canvas.width && h === canvas.height) {
        ctx.putImageData(image, 0, 0);
        return true;
      }
      if (!this.scratch || this.scratch.width !== w || this.scratch.height !== h) this.scratch = this.makeScratch(w, h);
      this.scratch.getContext("2d")?.putImageData(image, 0, 0);
      ctx.drawImage(this.scratch as unknown as CanvasImageSource, 0, 0, canvas.width, canvas.height);
      return true;
    } finally {
      // Two at most: one frame can wait for its animation frame while the next is fetched.
      if (this.spares.length < 2) this.spares.push(reply);
    }
  }

  async seekAndRenderFrame(args: {
    time: number;
    width: number;
    height: number;
    canvas: FrameTarget;
    shouldPaint?: () => boolean;
    timeoutMs?: number;
  }): Promise<boolean> {
    await this.restartTakingFrames(args.timeoutMs ?? 800, () => this.seek(args.time));
    if (args.shouldPaint && !args.shouldPaint()) return false;
    return this.renderToCanvas(args.width, args.height, args.canvas, args.shouldPaint);
  }

  /** Replaces the event listeners with these; returns their remover. */
  async subscribe(handlers: PlayerEventHandlers): Promise<() => void> {
    this.removeSubscribed?.();
    const unlisteners: (() => void)[] = [];
    for (const [key, event] of EVENTS) {
      const handler = handlers[key] as ((payload: unknown) => void) | undefined;
      if (handler) unlisteners.push(await this.port.listen(event, (e) => handler(e.payload)));
    }
    const remove = () => {
      for (const u of unlisteners) u();
      if (this.removeSubscribed === remove) this.removeSubscribed = null;
    };
    this.removeSubscribed = remove;
    return remove;
  }

  async onRenderUpdate(callback: () => void): Promise<() => void> {
    const unlisten = await this.port.listen("mpv:render-update", () => callback());
    this.extraUnlisteners.add(unlisten);
    return () => {
      unlisten();
      this.extraUnlisteners.delete(unlisten);
    };
  }
}
