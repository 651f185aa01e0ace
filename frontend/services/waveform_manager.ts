import { LruCache } from "../editor_core/lru_cache";
import { fileLastModified, isResolved, type MediaAsset } from "../editor_core/model";
import type { NativePort } from "../editor_core/native_port";
import type { CommandArgs } from "../platform/commands";

export interface WaveformProgress {
  mediaId: string;
  readyUntilSec: number;
  status: "generating" | "ready" | "failed";
}

/** A request to make sure a media item has its waveform. */
export interface WaveformRequest {
  projectId: string;
  mediaAsset: MediaAsset;
  bucketMs?: number;
}

interface QueueEntry {
  projectId: string;
  mediaId: string;
  filePath: string;
  bucketMs?: number;
}

const WINDOW_CACHE_ENTRIES = 32;

export interface WaveformManagerDeps {
  port: NativePort;
  /** Writes waveform fields into the media record. */
  updateMedia(mediaId: string, patch: Partial<MediaAsset>): void;
  /** The record's current waveform status, if known. */
  getWaveformStatus?(mediaId: string): string | undefined;
  now?(): number;
}

/** Builds waveform files one at a time and caches the windows read from them. */
export class WaveformManager {
  private queue: QueueEntry[] = [];
  private building: string | null = null;
  private running = false;
  private windows = new LruCache<string, ArrayBuffer>(WINDOW_CACHE_ENTRIES);
  private readyUntil = new Map<string, number>();
  private subscribers = new Map<string, Set<(p: WaveformProgress) => void>>();
  private unlisten: (() => void) | null = null;
  private initialising: Promise<void> | null = null;

  constructor(private readonly deps: WaveformManagerDeps) {}

  init(): Promise<void> {
    this.initialising ??= this.deps.port
      .listen<WaveformProgress>("waveform_progress", (e) => this.onProgress(e.payload))
      .then((unlisten) => {
        this.unlisten = unlisten;
      });
    return this.initialising;
  }

  destroy(): void {
    this.unlisten?.();
    this.unlisten = null;
    this.initialising = null;
    this.queue = [];
    this.windows.clear();
    this.readyUntil.clear();
    this.subscribers.clear();
  }

  ensureWaveform({ projectId, mediaAsset, bucketMs }: WaveformRequest): void {
    const a = mediaAsset;
    if (a.waveformStatus === "not_available" || !isResolved(a) || !a.sourcePath) return;
    if (a.waveformStatus === "ready") {
      const made = typeof a.waveformUpdatedAt === "string" ? Date.parse(a.waveformUpdatedAt) : a.waveformUpdatedAt;
      const modified = fileLastModified(a);
      const stale = made != null && Number.isFinite(made) && modified != null && modified > made;
      if (!stale) return;
      this.dropWindows(a.id);
    }
    if (this.building === a.id || this.queue.some((q) => q.mediaId === a.id)) return;
    this.queue.push({ projectId, mediaId: a.id, filePath: a.sourcePath, bucketMs });
    void this.runQueue();
  }

  async getWaveformWindow(args: {
    projectId: string;
    mediaId: string;
    startTime: number;
    endTime: number;
  }): Promise<ArrayBuffer> {
    const key = `${args.mediaId}:${args.startTime}:${args.endTime}`;
    const cached = this.windows.get(key);
    if (cached) return cached;
    const reply = await this.deps.port.invoke("read_waveform_window", args);
    const bytes = reply instanceof ArrayBuffer ? reply : Uint8Array.from(reply ?? []).buffer;
    // An empty window means no file yet: read again next time.
    if (bytes.byteLength > 0) this.windows.set(key, bytes);
    return bytes;
  }

  subscribeWaveformProgress({ mediaId }: { mediaId: string }, listener: (p: WaveformProgress) => void): () => void {
    const set = this.subscribers.get(mediaId) ?? new Set();
    set.add(listener);
    this.subscribers.set(mediaId, set);
    return () => {
      set.delete(listener);
    };
  }

  prioritize(mediaId: string): void {
    const i = this.queue.findIndex((q) => q.mediaId === mediaId);
    if (i > 0) this.queue.unshift(...this.queue.splice(i, 1));
  }

  invalidateWaveform({ mediaId }: { mediaId: string }): void {
    this.dropWindows(mediaId);
    this.readyUntil.delete(mediaId);
    this.queue = this.queue.filter((q) => q.mediaId !== mediaId);
  }

  clearCache(): void {
    this.windows.clear();
  }

  private dropWindows(mediaId: string, test: (endTime: number) => boolean = () => true): void {
    const prefix = `${mediaId}:`;
    this.windows.deleteWhere((key) => {
      if (!key.startsWith(prefix)) return false;
      const end = Number(key.slice(key.lastIndexOf(":") + 1));
      return test(end);
    });
  }

  private now(): number {
    return this.deps.now?.() ?? Date.now();
  }

  private async runQueue(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      for (let entry = this.queue.shift(); entry; entry = this.queue.shift()) {
        if (entry.mediaId === this.building) continue;
        this.building = entry.mediaId;
        try {
          const args: CommandArgs<"generate_waveform"> = {
            projectId: entry.projectId,
            mediaId: entry.mediaId,
            filePath: entry.filePath,
          };
          if (entry.bucketMs !== undefined) args.bucketMs = entry.bucketMs;
          const path = await this.deps.port.invoke("generate_waveform", args);
          this.deps.updateMedia(entry.mediaId, {
            waveformStatus: "ready",
            waveformPath: path,
            waveformUpdatedAt: this.now(),
          });
        } catch (error) {
          console.error(`Waveform generation failed for ${entry.mediaId}:`, error);
          this.deps.updateMedia(entry.mediaId, { waveformStatus: "failed", waveformErrorCode: "generation_failed" });
          this.emit({ mediaId: entry.mediaId, readyUntilSec: 0, status: "failed" });
        } finally {
          this.building = null;
        }
      }
    } finally {
      this.running = false;
    }
  }

  private onProgress(progress: WaveformProgress): void {
    const { mediaId } = progress;
    if (progress.status === "ready") {
      this.dropWindows(mediaId);
      this.readyUntil.delete(mediaId);
      this.deps.updateMedia(mediaId, {
        waveformStatus: "ready",
        waveformReadyUntilSec: progress.readyUntilSec,
        waveformUpdatedAt: this.now(),
      });
    } else {
      const last = this.readyUntil.get(mediaId) ?? 0;
      this.dropWindows(mediaId, (end) => end > last);
      this.readyUntil.set(mediaId, progress.readyUntilSec);
      if (progress.status === "generating" && this.deps.getWaveformStatus?.(mediaId) !== "generating")
        this.deps.updateMedia(mediaId, { waveformStatus: "generating" });
      if (progress.status === "failed") this.deps.updateMedia(mediaId, { waveformStatus: "failed" });
    }
    this.emit(progress);
  }

  private emit(progress: WaveformProgress): void {
    for (const listener of [...(this.subscribers.get(progress.mediaId) ?? [])]) listener(progress);
  }
}
