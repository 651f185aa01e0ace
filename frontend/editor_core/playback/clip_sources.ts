import { LruCache } from "../lru_cache";
import {
  fileLastModified,
  hasSound,
  isResolved,
  type AudioElement,
  type MediaAsset,
  type TimelineTrack,
} from "../model";
import type { NativePort } from "../native_port";

/** One playable audio clip: a file in memory or an address the webview can range-read. */
export interface ClipSource {
  id: string;
  sourceKey: string;
  file?: Blob;
  url?: string;
  /** The local file behind `url`, read natively when the address cannot be served. */
  sourcePath?: string;
  startTime: number;
  duration: number;
  trimStart: number;
  trimEnd: number;
  muted: boolean;
}

const CACHE_ENTRIES = 64;
// Bytes held in memory per cache; addresses weigh nothing.
const CACHE_BYTES = 256 * 1024 * 1024;

const weigh = (value: Blob | Uint8Array | string) =>
  typeof value === "string" ? 0 : value instanceof Uint8Array ? value.byteLength : value.size;

export interface ClipSourceDeps {
  port: NativePort;
  /** The asset-protocol address of a local file, or null outside the served scope. */
  assetUrl(path: string): string | null;
}

/** Where clip audio comes from, with small caches in front of the native reads. */
export class ClipSources {
  readonly mediaFiles = new LruCache<string, Blob | string>(CACHE_ENTRIES, CACHE_BYTES, weigh);
  readonly mediaBytes = new LruCache<string, Uint8Array>(CACHE_ENTRIES, CACHE_BYTES, weigh);
  readonly libraryFiles = new LruCache<string, Blob>(CACHE_ENTRIES, CACHE_BYTES, weigh);
  readonly localFiles = new LruCache<string, Promise<Blob | string>>(CACHE_ENTRIES);

  constructor(private readonly deps: ClipSourceDeps) {}

  async assetBytes(asset: MediaAsset): Promise<Uint8Array> {
    const cached = this.mediaBytes.get(asset.id);
    if (cached) return cached;
    const bytes = Uint8Array.from(
      await this.deps.port.invoke("get_local_file_bytes", { path: asset.sourcePath ?? "" }),
    );
    this.mediaBytes.set(asset.id, bytes);
    return bytes;
  }

  /** The asset's audio: its file in memory, its served address, else its bytes read natively. */
  async assetMedia(asset: MediaAsset): Promise<Blob | string | null> {
    if (asset.file && asset.file.size > 0) return asset.file;
    const cached = this.mediaFiles.get(asset.id);
    if (cached) return cached;
    if (!isResolved(asset) || !asset.sourcePath) return null;
    const url = asset.url ?? this.deps.assetUrl(asset.sourcePath);
    if (url) {
      this.mediaFiles.set(asset.id, url);
      return url;
    }
    let bytes: Uint8Array;
    try {
      bytes = await this.assetBytes(asset);
    } catch (error) {
      console.error("Failed to read media bytes:", error);
      return null;
    }
    try {
      const file = new File([bytes as BlobPart], asset.name, {
        type: asset.file?.type || "application/octet-stream",
        lastModified: fileLastModified(asset) ?? Date.now(),
      });
      this.mediaFiles.set(asset.id, file);
      return file;
    } catch (error) {
      console.error("Failed to hydrate media file from source path:", error);
      return null;
    }
  }

  async libraryAudio(element: AudioElement): Promise<Blob | null> {
    const url = element.sourceUrl as string;
    const cached = this.libraryFiles.get(url);
    if (cached) return cached;
    try {
      const bytes = await this.deps.port.invoke("fetch_remote_file_bytes", { url });
      const file = new File([Uint8Array.from(bytes)], `${element.name}.mp3`, { type: "audio/mpeg" });
      this.libraryFiles.set(url, file);
      return file;
    } catch (error) {
      console.error("Failed to fetch library audio:", error);
      return null;
    }
  }

  /** The bytes of a clip's local file, for an address the webview could not read. */
  async servedFallback(clip: ClipSource): Promise<Blob | null> {
    if (!clip.sourcePath) return null;
    try {
      const bytes = await this.deps.port.invoke("get_local_file_bytes", { path: clip.sourcePath });
      return new Blob([Uint8Array.from(bytes)]);
    } catch (error) {
      console.error("Failed to read media bytes:", error);
      return null;
    }
  }

  /** A local audio file (dub takes): served address when possible, else its bytes. */
  localAudio(args: { path: string; name?: string; type?: string }): Promise<Blob | string> {
    const cached = this.localFiles.get(args.path);
    if (cached) return cached;
    const url = this.deps.assetUrl(args.path);
    const loading: Promise<Blob | string> = url
      ? Promise.resolve(url)
      : this.deps.port.invoke("get_local_file_bytes", { path: args.path }).then(
          (bytes) =>
            new File([Uint8Array.from(bytes)], args.name ?? args.path.split(/[\\/]/).pop() ?? "audio", {
              type: args.type ?? "audio/wav",
            }),
        );
    this.localFiles.set(args.path, loading);
    loading.catch((error) => {
      console.error("Failed to read local audio file:", error);
      if (this.localFiles.get(args.path) === loading) this.localFiles.delete(args.path);
    });
    return loading;
  }

  forgetLocal(path: string): void {
    this.localFiles.delete(path);
  }

  clear(): void {
    this.mediaFiles.clear();
    this.mediaBytes.clear();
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
    const withSource = (source: Blob | string): Pick<ClipSource, "file" | "url"> =>
      typeof source === "string" ? { url: source } : { file: source };
    for (const track of args.tracks) {
      if (track.type === "text") continue;
      const trackMuted = track.muted === true;
      for (const element of track.elements) {
        if (element.type === "audio" && element.sourceType === "library" && element.sourceUrl) {
          const file = await this.libraryAudio(element);
          if (file) library.push({ ...base(element, trackMuted), sourceKey: element.id, file });
          continue;
        }
        const audible =
          (element.type === "audio" && element.sourceType === "upload") ||
          (element.type === "video" && !args.excludeMediaIds.has(element.mediaId as string));
        if (!audible || !element.mediaId) continue;
        const asset = assets.get(element.mediaId as string);
        if (!asset) continue;
        if (element.type === "video" && !hasSound(asset)) continue;
        const source = await this.assetMedia(asset);
        if (source)
          media.push({
            ...base(element, trackMuted),
            sourceKey: asset.id,
            sourcePath: asset.sourcePath,
            ...withSource(source),
          });
      }
    }
    return [...library, ...media];
  }
}
