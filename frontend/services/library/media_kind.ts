// Which files a project can be made from, and the project's name after its file.
import { mimeTypeFor } from "../storage/media_record";

export const IMAGE_EXTENSIONS = ["jpg", "jpeg", "png", "gif", "webp", "bmp", "svg", "avif", "heic", "heif"];
// prettier-ignore
export const VIDEO_EXTENSIONS = [
  "mp4", "mov", "m4v", "mkv", "webm", "avi", "wmv", "flv", "mpeg", "mpg", "3gp", "ts", "ogv", "vob", "m2ts",
  "mts", "3g2", "f4v", "asf", "rm", "rmvb", "divx", "dv", "mxf", "m2v", "nsv", "wtv", "y4m", "nut",
];
// prettier-ignore
export const AUDIO_EXTENSIONS = [
  "mp3", "wav", "aac", "m4a", "ogg", "oga", "opus", "flac", "wma", "aiff", "aif", "ra", "amr", "ac3", "dts",
  "au", "snd", "mka", "ape", "wv", "tak", "spx", "caf", "w64", "mp2", "mpc", "tta", "dsf", "dff",
];

export const MAX_FILES_PER_DIALOG = 10;

export type MediaKind = "image" | "video" | "audio";

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** By MIME type first, then by extension. */
export function mediaKindOf(file: { name: string; type: string }): MediaKind | null {
  for (const kind of ["image", "video", "audio"] as const) if (file.type.startsWith(`${kind}/`)) return kind;
  const ext = extensionOf(file.name);
  if (IMAGE_EXTENSIONS.includes(ext)) return "image";
  if (VIDEO_EXTENSIONS.includes(ext)) return "video";
  if (AUDIO_EXTENSIONS.includes(ext)) return "audio";
  return null;
}

export function isMediaPath(path: string): boolean {
  const ext = extensionOf(path.replace(/\\/g, "/").split("/").pop() ?? "");
  return VIDEO_EXTENSIONS.includes(ext) || AUDIO_EXTENSIONS.includes(ext);
}

/** The MIME type a file object made from a path carries: the media record's table, by the kind its extension names. */
export function mimeTypeOfPath(name: string): string {
  const ext = extensionOf(name);
  const kind = VIDEO_EXTENSIONS.includes(ext) ? "video" : AUDIO_EXTENSIONS.includes(ext) ? "audio" : "image";
  return mimeTypeFor(kind, name) ?? "";
}

/** holiday.final.mp4 -> holiday.final; .mp4 (a dot first) stays .mp4. */
export function projectNameFromFileName(fileName: string): string {
  const name = fileName.trim();
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot).trim() : name;
}

/** A project's name as the library shows it; the full name when nothing is left. */
export function displayProjectName(name: string): string {
  return projectNameFromFileName(name) || name;
}

const PLACEHOLDER_NAMES = ["new project", "untitled project", "untitled"];

export function isPlaceholderName(name: string): boolean {
  return PLACEHOLDER_NAMES.includes(name.trim().toLowerCase());
}
