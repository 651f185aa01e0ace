// File objects for local paths: empty objects whose path, size and time live
// in the registered descriptor.
import { fileDescriptorOf, registerFileDescriptor } from "../storage/file_descriptors";
import { mimeTypeOfPath } from "./media_kind";

export function fileNameOfPath(path: string): string {
  return path.replace(/\\/g, "/").split("/").pop() || "dropped-file";
}

export async function fileFromPath(
  path: string,
  localFileInfo: (path: string) => Promise<{ size: number; lastModified: number }>,
): Promise<File> {
  const info = await localFileInfo(path);
  const name = fileNameOfPath(path);
  const lastModified = info.lastModified || Date.now();
  const file = new File([], name, { type: mimeTypeOfPath(name), lastModified });
  registerFileDescriptor(file, { path, size: info.size, lastModified });
  return file;
}

/** One identity per file: its path when it has one. */
export function fileIdentity(file: File): string {
  const descriptor = fileDescriptorOf(file);
  return descriptor ? `native:${descriptor.path}` : `${file.name}-${file.size}-${file.lastModified}`;
}
