import { LruCache } from "../lru_cache";
import { hasSound, isResolved, type AudioElement, type MediaAsset, type TimelineTrack } from "../model";
import type { NativePort } from "../native_port";

/** One playable audio clip: a local file that the program decodes. */
export interface ClipSource {
  id: string;
  sourceKey: string;
  path: string;
  startTime: number;
  duration: number;
  trimStart: number;
  trimEnd: number;
  muted: boolean;
}

const CACHE_ENTRIES = 64;

export interface ClipSourceDeps {
  port: NativePort;
}

/**
 * Where clip audio comes from, with small caches in front of the native
 * calls. They hold file paths, never media bytes: the program reads and
 * decodes the files, so the page holds only the window being played.
 */
export class ClipSources {
  /** Media id: the file the program decodes (the source, or a copy of content held in memory). */
  readonly mediaFiles = new LruCache<string, Promise<string>>(CACHE_ENTRIES);
  /** Source address: the downloaded library file. */
  readonly libraryFiles = new LruCache<string, Promise<string>>(CACHE_ENTRIES);
  /** Path: the checked local audio file (dub takes). */
  readonly localFiles = new LruCache<string, Promise<string>>(CACHE_ENTRIES);

  constructor(private readonly deps: ClipSourceDeps) {}

  /** Content that exists only in the page, written to a file of the program's upload folder. */
  private async writeFile(name: string, bytes: Uint8Array | number[]): Promise<string> {
    return this.deps.port.invoke("write_temp_upload_file", { fileName: name, data: Array.from(bytes) });
  }

  /** Caches `load` under `key`; a failure is dropped, so the next request tries again. */
  private remember(cache: LruCache<string, Promise<string>>, key: string, load: () => Promise<string>) {
    const cached = cache.get(key);
    if (cached) return cached;
    const loading = load();
    cache.set(key, loading);
    loading.catch(() => {
      if (cache.get(key) === loading) cache.delete(key);
    });
    return loading;
  }

  /** The file of an asset's audio: its source when resolved, else its in-memory content written out. */
  async assetMedia(asset: MediaAsset): Promise<string | null> {
    if (isResolved(asset) && asset.sourcePath) return asset.sourcePath;
    const file = asset.file;
    if (!file || file.size === 0) return null;
    try {
      return await this.remember(this.mediaFiles, asset.id, async () =>
        this.writeFile(asset.name, new Uint8Array(await file.arrayBuffer())),
      );
    } catch (error) {
      console.error("Failed to read media bytes:", error);
      return null;
    }
  }

  async libraryAudio(element: AudioElement): Promise<string | null> {
    const url = element.sourceUrl as string;
    try {
      return await this.remember(this.libraryFiles, url, async () =>
        this.writeFile(`${element.name}.mp3`, await this.deps.port.invoke("fetch_remote_file_bytes", { url })),
      );
    } catch (error) {
      console.error("Failed to fetch library audio:", error);
      return null;
    }
  }

  /** A local audio file (dub takes), once the program has found it to be a readable file. */
  localAudio(args: { path: string }): Promise<string> {
    const loading = this.remember(this.localFiles, args.path, async () => {
      await this.deps.port.invoke("get_local_file_info", { path: args.path });
      return args.path;
    });
    loading.catch((error) => console.error("Failed to read local audio file:", error));
    return loading;
  }

  forgetLocal(path: string): void {
    this.localFiles.delete(path);
  }

  clear(): void {
    this.mediaFiles.clear();
    this.libraryFiles.clear();
    this.localFiles.clear();
  }

  /** The timeline's audio clips: library audio first, then media clips. */
  async collectAudioClips(args: {
    tracks: TimelineTrack[];
    mediaAssets: MediaAsset[];
    excludeMediaIds: ReadonlySet<string>;
  }): Promise<ClipSource[]> {
    const library: ClipSource[] = [];
    const media: ClipSource[] = [];
    const assets = new Map(args.mediaAssets.map((a) => [a.id, a]));
    const base = (e: AudioElement | TimelineTrack["elements"][number], trackMuted: boolean) => ({
      id: e.id,
      startTime: e.startTime,
      duration: e.duration,
      trimStart: e.trimStart,
      trimEnd: e.trimEnd,
      muted: trackMuted || e.muted === true,
    });
    for (const track of args.tracks) {
      if (track.type === "text") continue;
      const trackMuted = track.muted === true;
      for (const element of track.elements) {
        if (element.type === "audio" && element.sourceType === "library" && element.sourceUrl) {
          const path = await this.libraryAudio(element);
          if (path) library.push({ ...base(element, trackMuted), sourceKey: element.id, path });
          continue;
        }
        const audible =
          (element.type === "audio" && element.sourceType === "upload") ||
          (element.type === "video" && !args.excludeMediaIds.has(element.mediaId as string));
        if (!audible || !element.mediaId) continue;
        const asset = assets.get(element.mediaId as string);
        if (!asset) continue;
        if (element.type === "video" && !hasSound(asset)) continue;
        const path = await this.assetMedia(asset);
        if (path) media.push({ ...base(element, trackMuted), sourceKey: asset.id, path });
      }
    }
    return [...library, ...media];
  }
}
