// The stored media record: 33 keys in a fixed order, resolved against the
// file system on every load and save.
import type { MediaRecord, MediaType, SourceErrorCode } from "../../editor_core/model";

export const MEDIA_RECORD_KEYS = [
  "id",
  "name",
  "type",
  "sourcePath",
  "sourceStatus",
  "sourceErrorCode",
  "size",
  "lastModified",
  "width",
  "height",
  "duration",
  "thumbnailUrl",
  "ephemeral",
  "fps",
  "fpsNumerator",
  "fpsDenominator",
  "timebaseNumerator",
  "timebaseDenominator",
  "codec",
  "pixFmt",
  "audioCodec",
  "audioStreamCount",
  "needsCliDecode",
  "waveformStatus",
  "waveformVersion",
  "waveformUpdatedAt",
  "waveformPath",
  "waveformReadyUntilSec",
  "waveformErrorCode",
  "subtitleStatus",
  "subtitleJobId",
  "subtitleTrackId",
  "subtitleMediaFingerprint",
] as const;

export type { MediaRecord, MediaType, SourceErrorCode, SourceStatus, WaveformStatus } from "../../editor_core/model";

/** A record with exactly the 33 keys, in order; undefined values left out. */
export function orderMediaRecord(source: object): MediaRecord {
  const fields = source as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const key of MEDIA_RECORD_KEYS) if (fields[key] !== undefined) out[key] = fields[key];
  return out as unknown as MediaRecord;
}

/** The error code of a failed source resolution, from its message. */
export function classifySourceError(message: string): SourceErrorCode {
  const text = message.toLowerCase();
  if (["no such file", "not found", "does not exist"].some((p) => text.includes(p))) return "missing";
  if (text.includes("absolute") || text.includes("canonicalize")) return "invalid_path";
  if (text.includes("permission denied")) return "permission_denied";
  return "unknown";
}

export function mimeTypeFor(type: MediaType, name: string): string | undefined {
  const dot = name.lastIndexOf(".");
  if (dot < 0 || dot === name.length - 1) return undefined;
  const ext = name.slice(dot + 1).toLowerCase();
  if (type === "video") return ext === "mov" ? "video/quicktime" : ext === "webm" ? "video/webm" : "video/mp4";
  if (type === "audio") {
    if (ext === "wav") return "audio/wav";
    if (ext === "ogg" || ext === "oga") return "audio/ogg";
    return ext === "flac" ? "audio/flac" : "audio/mpeg";
  }
  const images: Record<string, string> = {
    svg: "image/svg+xml",
    png: "image/png",
    webp: "image/webp",
    gif: "image/gif",
  };
  return images[ext] ?? "image/jpeg";
}

/** Clears the waveform bookkeeping after the file behind a record changed. */
export function resetWaveform<T extends Partial<MediaRecord>>(record: T): T {
  const next = { ...record };
  if (next.waveformStatus !== "not_available") next.waveformStatus = "pending";
  delete next.waveformUpdatedAt;
  delete next.waveformPath;
  delete next.waveformReadyUntilSec;
  delete next.waveformErrorCode;
  return next;
}

/** JSON text with object members sorted, so key order never counts as a change. */
export function canonicalJson(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    v && typeof v === "object" && !Array.isArray(v)
      ? Object.fromEntries(
          Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
        )
      : v,
  );
}
