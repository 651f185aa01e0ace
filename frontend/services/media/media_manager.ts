// The media assets of the open project: adding, relinking, waveform and
// subtitle bookkeeping in memory; every change notifies the subscribers.
import type { CommandInvoker } from "../../platform/commands";
import { fileDescriptorOf, registerFileDescriptor } from "../storage/file_descriptors";
import { resetWaveform } from "../storage/media_record";
import { messageOf } from "../../editor_core/error_text";
import { makeFile, type AssetUrl, type MediaAsset } from "../storage/media_storage";
import { newId } from "../../editor_core/ids";
import type { DesktopStorageService } from "../storage/storage_service";
import { RelinkValidationError } from "./relink_error";

export interface AssetRelinked {
  projectId: string;
  mediaId: string;
  fingerprintChanged: boolean;
}

type Patch = Partial<Record<keyof MediaAsset, unknown>>;

/**
 * A new media item for a picked file: a new id, the file's resolved path and
 * the webview's address for it.
 */
export async function resolveNewMediaAsset(
  commands: CommandInvoker,
  assetUrl: AssetUrl,
  asset: MediaAsset,
): Promise<MediaAsset> {
  const id = newId();
  const path = asset.sourcePath ?? fileDescriptorOf(asset.file)?.path;
  if (!path) throw new Error(`Source path is required for media ${asset.name}`);
  let answer;
  try {
    answer = await commands("resolve_source_media", { path });
  } catch (error) {
    console.error("Failed to resolve source media path:", error);
    throw new Error(messageOf(error) || `Failed to resolve source media ${asset.name}`, { cause: error });
  }
  registerFileDescriptor(asset.file, {
    path: answer.sourcePath,
    size: answer.size,
    lastModified: answer.lastModified,
  });
  return {
    ...asset,
    id,
    sourcePath: answer.sourcePath,
    sourceStatus: "resolved",
    sourceErrorCode: undefined,
    url: assetUrl(answer.sourcePath),
  };
}

export class MediaManager {
  private assets: MediaAsset[] = [];
  private loading = false;
  private readonly listeners = new Set<() => void>();
  private readonly relinkCallbacks = new Set<(event: AssetRelinked) => void | Promise<void>>();
  private readonly removeCallbacks = new Set<(event: { projectId: string; mediaId: string }) => void>();

  constructor(
    private readonly commands: CommandInvoker,
    private readonly storage: DesktopStorageService,
    private readonly assetUrl: AssetUrl,
  ) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  getAssets(): MediaAsset[] {
    return this.assets;
  }

  getUnresolvedAssets(): MediaAsset[] {
    return this.assets.filter((a) => a.sourceStatus === "unresolved");
  }

  isLoadingMedia(): boolean {
    return this.loading;
  }

  onAssetRelinked(callback: (event: AssetRelinked) => void | Promise<void>): () => void {
    this.relinkCallbacks.add(callback);
    return () => this.relinkCallbacks.delete(callback);
  }

  /** Called after one asset was removed from the project (not when the whole list is cleared). */
  onAssetRemoved(callback: (event: { projectId: string; mediaId: string }) => void): () => void {
    this.removeCallbacks.add(callback);
    return () => this.removeCallbacks.delete(callback);
  }

  async removeMediaAsset(projectId: string, mediaId: string): Promise<void> {
    const asset = this.assets.find((a) => a.id === mediaId);
    if (!asset) return;
    await this.storage.deleteMediaAsset(projectId, mediaId);
    for (const url of [asset.url, asset.thumbnailUrl]) if (url?.startsWith("blob:")) URL.revokeObjectURL(url);
    this.assets = this.assets.filter((a) => a !== asset);
    this.notify();
    for (const callback of [...this.removeCallbacks]) {
      try {
        callback({ projectId, mediaId });
      } catch (error) {
        console.error("Asset removal callback failed:", error);
      }
    }
  }

  async loadProjectMedia(projectId: string): Promise<void> {
    this.loading = true;
    this.notify();
    try {
      this.assets = await this.storage.loadAllMediaAssets(projectId);
    } catch (error) {
      console.error("Failed to load media assets:", error);
    }
    this.loading = false;
    this.notify();
  }

  clearAllAssets(): void {
    for (const asset of this.assets) {
      for (const url of [asset.url, asset.thumbnailUrl]) if (url?.startsWith("blob:")) URL.revokeObjectURL(url);
    }
    this.assets = [];
    this.notify();
  }

  async addMediaAsset(projectId: string, asset: MediaAsset): Promise<MediaAsset> {
    const added = await resolveNewMediaAsset(this.commands, this.assetUrl, asset);
    this.assets = [...this.assets, added];
    this.notify();
    try {
      await this.storage.saveMediaAsset(projectId, added);
    } catch (error) {
      this.assets = this.assets.filter((a) => a !== added);
      this.notify();
      throw error;
    }
    return added;
  }

  async relinkMediaAsset(
    projectId: string,
    mediaId: string,
    sourcePath: string,
    allowSizeMismatch = false,
  ): Promise<MediaAsset> {
    const old = this.assets.find((a) => a.id === mediaId);
    if (!old) throw new Error(`Media asset ${mediaId} not found`);
    let candidate;
    try {
      candidate = await this.commands("validate_relink_candidate", { path: sourcePath });
    } catch (error) {
      throw RelinkValidationError.fromNative(messageOf(error));
    }
    if (old.type !== "video" && old.type !== "audio")
      throw new RelinkValidationError("unsupported_media_kind", "Relink is only supported for audio and video assets");
    if (candidate.mediaKind !== old.type)
      throw new RelinkValidationError("media_kind_mismatch", `Relink requires a ${old.type} file`);
    const known = fileDescriptorOf(old.file);
    const knownSize = known?.size ?? (old.file.size > 0 ? old.file.size : undefined);
    const knownTime = known?.lastModified ?? (old.file.lastModified > 0 ? old.file.lastModified : undefined);
    if (knownSize !== undefined && knownSize !== candidate.size && !allowSizeMismatch) {
      throw new RelinkValidationError(
        "size_mismatch",
        "Selected file size does not match original source size",
        knownSize,
        candidate.size,
      );
    }
    const changed = knownSize !== candidate.size || knownTime !== candidate.lastModified;
    const file = makeFile(old, candidate.lastModified);
    registerFileDescriptor(file, {
      path: candidate.sourcePath,
      size: candidate.size,
      lastModified: candidate.lastModified,
    });
    let next: MediaAsset = {
      ...old,
      file,
      sourcePath: candidate.sourcePath,
      sourceStatus: "resolved",
      sourceErrorCode: undefined,
      url: this.assetUrl(candidate.sourcePath),
    };
    if (changed) {
      next = resetWaveform(next);
      for (const key of ["subtitleStatus", "subtitleJobId", "subtitleTrackId", "subtitleMediaFingerprint"] as const)
        delete next[key];
    }
    this.replace(old, next);
    try {
      await this.storage.saveMediaAsset(projectId, next);
    } catch (error) {
      this.replace(next, old);
      throw error;
    }
    for (const callback of [...this.relinkCallbacks]) {
      try {
        await callback({ projectId, mediaId, fingerprintChanged: changed });
      } catch (error) {
        console.error("Asset relink callback failed:", error);
      }
    }
    return next;
  }

  updateAssetWaveform(id: string, patch: Patch): void {
    this.patch(id, patch);
  }

  updateAssetSubtitle(id: string, patch: Patch): void {
    this.patch(id, patch);
  }

  private replace(from: MediaAsset, to: MediaAsset): void {
    this.assets = this.assets.map((a) => (a === from ? to : a));
    this.notify();
  }

  // Keys named without a value are removed; nothing changes unless a key differs.
  private patch(id: string, patch: Patch): void {
    const asset = this.assets.find((a) => a.id === id);
    if (!asset) return;
    const fields = asset as unknown as Record<string, unknown>;
    const differs = Object.entries(patch).some(([key, value]) =>
      value === undefined ? fields[key] !== undefined : fields[key] !== value,
    );
    if (!differs) return;
    const merged: Record<string, unknown> = { ...fields, ...patch };
    for (const [key, value] of Object.entries(patch)) if (value === undefined) delete merged[key];
    this.replace(asset, merged as unknown as MediaAsset);
  }
}
