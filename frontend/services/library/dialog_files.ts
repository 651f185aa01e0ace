// The create dialog's file list: video and audio only, no file twice, at most ten.
import { fileIdentity } from "./file_objects";
import { isMediaPath, MAX_FILES_PER_DIALOG, mediaKindOf } from "./media_kind";

export const ONLY_MEDIA = "Only video and audio files are supported";

/** The new list and the toasts to show. */
export function addDialogFiles(listed: File[], incoming: File[]): { files: File[]; toasts: string[] } {
  const toasts: string[] = [];
  const media = incoming.filter((f) => {
    const kind = mediaKindOf(f);
    return kind === "video" || kind === "audio";
  });
  if (media.length < incoming.length) toasts.push(ONLY_MEDIA);
  const known = new Set(listed.map(fileIdentity));
  const fresh: File[] = [];
  for (const file of media) {
    const id = fileIdentity(file);
    if (known.has(id)) continue;
    known.add(id);
    fresh.push(file);
  }
  const room = MAX_FILES_PER_DIALOG - listed.length;
  if (fresh.length > 0 && room <= 0) {
    toasts.push(`You can upload up to ${MAX_FILES_PER_DIALOG} files`);
    return { files: listed, toasts };
  }
  if (fresh.length > room) toasts.push(`Only ${MAX_FILES_PER_DIALOG} files are allowed`);
  return { files: [...listed, ...fresh.slice(0, Math.max(0, room))], toasts };
}

/** The media paths of a pick or a drop, and whether any was refused. */
export function mediaPaths(paths: string[]): { accepted: string[]; refused: boolean } {
  const accepted = paths.filter(isMediaPath);
  return { accepted, refused: accepted.length < paths.length };
}
