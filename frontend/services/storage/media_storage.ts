// Saving and loading media assets: each record is resolved against the file
// system on the way, and written only when it changed.
import type { CommandInvoker, SourceMedia } from "../../platform/commands";
import type { MediaAsset } from "../../editor_core/model";
import { fileDescriptorOf, registerFileDescriptor, type FileDescriptor } from "./file_descriptors";
import {
  canonicalJson,
  classifySourceError,
  mimeTypeFor,
  orderMediaRecord,
  resetWaveform,
  type MediaRecord,
} from "./media_record";
import { messageOf } from "../../editor_core/error_text";

export type { MediaAsset };

export type AssetUrl = (path: string) => string;

export function makeFile(record: Pick<MediaRecord, "name" | "type">, lastModified: number): File {
  const type = mimeTypeFor(record.type, record.name);
  return new File([], record.name, { type, lastModified: lastModified || Date.now() });
}

export function assetFromRecord(record: MediaRecord, assetUrl: AssetUrl): MediaAsset {
  const { size, lastModified, ...rest } = record;
  const file = makeFile(record, lastModified);
  registerFileDescriptor(file, { path: record.sourcePath, size, lastModified });
  const asset: MediaAsset = { ...rest, file };
  if (record.sourceStatus === "resolved") asset.url = assetUrl(record.sourcePath);
  return asset;
}

function knownFileFacts(asset: MediaAsset): FileDescriptor | undefined {
  const descriptor = fileDescriptorOf(asset.file);
  const path = asset.sourcePath ?? descriptor?.path;
  if (!path) return undefined;
  const size = asset.file?.size > 0 ? asset.file.size : (descriptor?.size ?? 0);
  const lastModified = asset.file?.lastModified > 0 ? asset.file.lastModified : (descriptor?.lastModified ?? 0);
  return { path, size, lastModified };
}

export async function saveMediaAsset(commands: CommandInvoker, projectId: string, asset: MediaAsset): Promise<void> {
  const facts = knownFileFacts(asset);
  if (!facts) throw new Error(`Source path is required for desktop storage (${asset.name})`);
  let resolved: Partial<MediaRecord> = {
    sourcePath: facts.path,
    size: facts.size,
    lastModified: facts.lastModified,
    sourceStatus: asset.sourceStatus,
    sourceErrorCode: asset.sourceErrorCode,
  };
  if (asset.sourceStatus !== "unresolved") {
    try {
      const answer = await commands("resolve_source_media", { path: facts.path });
      resolved = { ...answer, sourceStatus: "resolved", sourceErrorCode: undefined };
    } catch (error) {
      resolved = { ...resolved, sourceStatus: "unresolved", sourceErrorCode: classifySourceError(messageOf(error)) };
    }
  }
  const { file: _file, url: _url, ...fields } = asset;
  const metadata = orderMediaRecord({ ...fields, ...resolved });
  await commands("save_media_metadata", { projectId, mediaId: asset.id, metadata: metadata as never });
}

export async function loadMediaAsset(
  commands: CommandInvoker,
  assetUrl: AssetUrl,
  projectId: string,
  mediaId: string,
): Promise<MediaAsset | null> {
  const stored = (await commands("load_media_metadata", { projectId, mediaId })) as MediaRecord | null;
  if (!stored) return null;
  if (!stored.sourcePath) {
    console.warn(`Missing source path in media metadata for asset ${mediaId}`);
    return null;
  }
  let record: MediaRecord;
  try {
    const answer: SourceMedia = await commands("resolve_source_media", { path: stored.sourcePath });
    record = { ...stored, ...answer, sourceStatus: "resolved" };
    delete record.sourceErrorCode;
    if (answer.size !== stored.size || answer.lastModified !== stored.lastModified) record = resetWaveform(record);
  } catch (error) {
    record = { ...stored, sourceStatus: "unresolved", sourceErrorCode: classifySourceError(messageOf(error)) };
  }
  record = orderMediaRecord(record);
  // The native side sorts members when it writes, so compare without key order.
  if (canonicalJson(record) !== canonicalJson(stored)) {
    await commands("save_media_metadata", { projectId, mediaId, metadata: record as never });
  }
  return assetFromRecord(record, assetUrl);
}

export async function loadAllMediaAssets(
  commands: CommandInvoker,
  assetUrl: AssetUrl,
  projectId: string,
): Promise<MediaAsset[]> {
  const records = (await commands("load_all_media_metadata", { projectId })) as { id?: unknown }[];
  const assets = await Promise.all(
    records.map((r) => loadMediaAsset(commands, assetUrl, projectId, String((r as { id?: unknown })?.id))),
  );
  return assets.filter((a): a is MediaAsset => a !== null);
}
