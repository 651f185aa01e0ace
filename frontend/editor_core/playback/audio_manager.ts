import type { MediaAsset, TimelineTrack } from "../model";
import type { ClipDecoder, OpenClipDecoder } from "./clip_decoder";
import type { ClipSource } from "./clip_sources";
import type { PlaybackManager } from "./playback_manager";

export type ClipCollector = (args: {
  tracks: TimelineTrack[];
  mediaAssets: MediaAsset[];
  excludeMediaIds: ReadonlySet<string>;
}) => Promise<ClipSource[]>;

export interface AudioManagerDeps {
  playback: PlaybackManager;
  getTracks(): TimelineTrack[];
  getDuration(): number;
  getMediaAssets(): MediaAsset[];
  /** Timeline and media changes: each returns its unsubscribe function. */
  subscribeChanges(onChange: () => void): (() => void)[];
  createContext(): AudioContext;
  openDecoder: OpenClipDecoder;
}

const LOOKAHEAD_SECONDS = 2;
const SCHEDULE_INTERVAL_MS = 500;
/** How far ahead of the playhead buffers are queued in the audio graph. */
export const AHEAD_LIMIT_SECONDS = 1;
const AHEAD_POLL_MS = 100;

interface Run {
  number: number;
  clips: ClipSource[];
  scheduled: Set<string>;
  nodes: Set<AudioBufferSourceNode>;
  timelineStart: number;
  contextStart: number;
  timer: ReturnType<typeof setInterval> | null;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Plays the timeline's audio clips through the webview's audio graph, a little ahead of time. */
export class AudioManager {
  private context: AudioContext | null = null;
  private master: GainNode | null = null;
  private collector: ClipCollector | null = null;
  private decoders = new Map<string, Promise<ClipDecoder | null>>();
  private run: Run | null = null;
  private runNumber = 0;
  private readonly unsubscribe: (() => void)[];

  constructor(private readonly deps: AudioManagerDeps) {
    const { playback } = deps;
    this.unsubscribe = [
      playback.subscribe(() => {
        if (this.master) this.master.gain.value = playback.volume;
      }),
      playback.onModeChange(({ current, time }) => {
        if (current === "playing") void this.start(time);
        else this.stop();
      }),
      playback.onSeek((time) => {
        if (playback.isPlaying()) void this.start(time);
        else this.stop();
      }),
      ...deps.subscribeChanges(() => this.reload()),
    ];
  }

  setClipCollector(collector: ClipCollector | null): void {
    this.collector = collector;
  }

  /** Drops the decoders, as after a timeline change, and picks playback up again. */
  reload(): void {
    this.disposeDecoders();
    if (this.deps.playback.isPlaying()) void this.start(this.deps.playback.currentTime);
    else this.stop();
  }

  dispose(): void {
    this.stop();
    for (const u of this.unsubscribe) u();
    this.disposeDecoders();
    void this.context?.close();
    this.context = null;
    this.master = null;
  }

  /** Timeline time of the current run. */
  playbackTime(): number {
    const run = this.run;
    if (!run || !this.context) return this.deps.playback.currentTime;
    return run.timelineStart + (this.context.currentTime - run.contextStart);
  }

  private ensureContext(): AudioContext {
    if (!this.context) {
      this.context = this.deps.createContext();
      this.master = this.context.createGain();
      this.master.gain.value = this.deps.playback.volume;
      this.master.connect(this.context.destination);
    }
    return this.context;
  }

  private async start(time: number): Promise<void> {
    if (!this.collector) return;
    const context = this.ensureContext();
    this.stop();
    const number = ++this.runNumber;
    if (this.deps.getDuration() <= 0) return;
    if (context.state === "suspended") await context.resume();
    const main = this.deps.getTracks().find((t) => t.type === "video" && t.isMain);
    const exclude = new Set(
      (main?.elements ?? []).filter((e) => e.type === "video" && e.mediaId).map((e) => e.mediaId as string),
    );
    const clips = await this.collector({
      tracks: this.deps.getTracks(),
      mediaAssets: this.deps.getMediaAssets(),
      excludeMediaIds: exclude,
    });
    if (number !== this.runNumber || !this.deps.playback.isPlaying() || clips.length === 0) return;
    const run: Run = {
      number,
      clips,
      scheduled: new Set(),
      nodes: new Set(),
      timelineStart: time,
      contextStart: context.currentTime,
      timer: null,
    };
    this.run = run;
    this.schedule(run);
    run.timer = setInterval(() => this.schedule(run), SCHEDULE_INTERVAL_MS);
  }

  private stop(): void {
    const run = this.run;
    this.run = null;
    this.runNumber++;
    if (!run) return;
    if (run.timer) clearInterval(run.timer);
    for (const node of run.nodes) {
      try {
        node.stop();
      } catch {
        // Never started.
      }
      node.disconnect();
    }
    run.nodes.clear();
    run.scheduled.clear();
  }

  private live(run: Run): boolean {
    return this.run === run && run.number === this.runNumber && this.deps.playback.isPlaying();
  }

  private schedule(run: Run): void {
    if (!this.live(run)) return;
    const now = this.playbackTime();
    for (const clip of run.clips) {
      if (clip.muted || run.scheduled.has(clip.id)) continue;
      if (clip.startTime + clip.duration <= now || clip.startTime > now + LOOKAHEAD_SECONDS) continue;
      run.scheduled.add(clip.id);
      void this.iterate(run, clip, now);
    }
    this.deps.playback.anchorClock(now);
  }

  private decoderFor(clip: ClipSource): Promise<ClipDecoder | null> {
    let decoder = this.decoders.get(clip.sourceKey);
    if (!decoder) {
      const context = this.ensureContext();
      decoder = this.deps.openDecoder(clip, context).catch((error) => {
        console.error("Failed to initialize audio sink:", error);
        return null;
      });
      this.decoders.set(clip.sourceKey, decoder);
    }
    return decoder;
  }

  private async iterate(run: Run, clip: ClipSource, startedAt: number): Promise<void> {
    const decoder = await this.decoderFor(clip);
    if (!decoder || !this.live(run)) return;
    const context = this.context as AudioContext;
    const from = clip.trimStart + (Math.max(startedAt, clip.startTime) - clip.startTime);
    const clipEnd = clip.startTime + clip.duration;
    try {
      for await (const { buffer, timestamp, duration, release } of decoder.buffers(from)) {
        if (!this.live(run)) return release();
        const at = clip.startTime + (timestamp - clip.trimStart);
        if (at >= clipEnd) return release();
        const when = run.contextStart + (at - run.timelineStart);
        const node = context.createBufferSource();
        node.buffer = buffer;
        node.connect(this.master as GainNode);
        // The clip's end cuts the last buffer short.
        const playable = Math.min(duration, clipEnd - at);
        const late = context.currentTime - when;
        if (late > 0) {
          if (late < playable) node.start(context.currentTime, late, playable - late);
          else {
            node.disconnect();
            release();
            continue;
          }
        } else node.start(when, 0, playable);
        run.nodes.add(node);
        // The buffer goes back to the decoder's pool only once its node has ended, never while it plays.
        node.onended = () => {
          run.nodes.delete(node);
          release();
        };
        while (this.live(run) && at - this.playbackTime() >= AHEAD_LIMIT_SECONDS) await sleep(AHEAD_POLL_MS);
        // A stopped run asks for no further buffer, which could cost the decoder a whole window.
        if (!this.live(run)) return;
      }
    } catch (error) {
      console.error("Failed to decode audio clip:", error);
    }
  }

  private disposeDecoders(): void {
    for (const decoder of this.decoders.values()) void decoder.then((d) => d?.dispose());
    this.decoders.clear();
  }
}
