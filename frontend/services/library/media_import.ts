// Turns picked files into media assets: probes each, one after the other; a
// file that fails is reported and skipped.
import type { CommandInvoker } from "../../platform/commands";
import { fileDescriptorOf } from "../storage/file_descriptors";
import type { MediaAsset } from "../storage/media_storage";
import { mediaKindOf } from "./media_kind";
import { MediaProcessingError } from "./media_processing_error";
import { messageOf } from "../../editor_core/error_text";

export interface ImportDeps {
  commands: CommandInvoker;
  assetUrl(path: string): string;
  toastError(title: string, description?: string): void;
  bytesToDataUrl?(bytes: Uint8Array, type: string): Promise<string>;
}

const MAX_THUMB = { width: 1280, height: 720 };

/** The image's size fitted into 1280 x 720, aspect kept. */
export function fitThumbnail(width: number, height: number): { width: number; height: number } {
  const aspect = width / height;
  let w = width;
  let h = height;
  if (w > MAX_THUMB.width) {
    w = MAX_THUMB.width;
    h = Math.round(MAX_THUMB.width / aspect);
  }
  if (h > MAX_THUMB.height) {
    h = MAX_THUMB.height;
    w = Math.round(MAX_THUMB.height * aspect);
  }
  return { width: w, height: h };
}

async function defaultDataUrl(bytes: Uint8Array, type: string): Promise<string> {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

const positive = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v) && v > 0;

async function probeVideo(commands: CommandInvoker, name: string, filePath: string): Promise<Partial<MediaAsset>> {
  let info: Record<string, unknown>;
  try {
    info = await commands("get_video_info", { filePath });
  } catch (error) {
    throw new MediaProcessingError("video_probe_failed", name, messageOf(error) || "Failed to probe video metadata");
  }
  for (const [key, label] of [
    ["duration", "duration"],
    ["width", "width"],
    ["height", "height"],
  ] as const) {
    if (!positive(info[key]))
      throw new MediaProcessingError("invalid_video_metadata", name, `Video ${label} must be greater than zero`);
  }
  const pick = <T>(key: string) => (info[key] ?? undefined) as T | undefined;
  return {
    duration: info.duration as number,
    width: info.width as number,
    height: info.height as number,
    fps: positive(info.fps) ? info.fps : undefined,
    fpsNumerator: pick("fpsNumerator"),
    fpsDenominator: pick("fpsDenominator"),
    timebaseNumerator: pick("timebaseNumerator"),
    timebaseDenominator: pick("timebaseDenominator"),
    codec: pick("codec"),
    pixFmt: pick("pixFmt"),
    audioStreamCount: pick("audioStreamCount"),
    audioCodec: pick("audioCodec"),
    needsCliDecode: pick("needsCliDecode"),
  };
}

async function importOne(deps: ImportDeps, file: File): Promise<MediaAsset | null> {
  const kind = mediaKindOf(file);
  if (!kind) {
    deps.toastError(`Unsupported file type: ${file.name}`);
    return null;
  }
  const sourcePath = fileDescriptorOf(file)?.path;
  if (!sourcePath) {
    deps.toastError(`Desktop media import requires source file path (${file.name})`);
    return null;
  }
  let fields: Partial<MediaAsset>;
  if (kind === "image") {
    const { width, height } = await deps.commands("get_image_info", { filePath: sourcePath });
    const fitted = fitThumbnail(width, height);
    const bytes = await deps.commands("generate_image_thumbnail", { filePath: sourcePath, ...fitted });
    let thumbnailUrl: string;
    try {
      thumbnailUrl = await (deps.bytesToDataUrl ?? defaultDataUrl)(Uint8Array.from(bytes), "image/jpeg");
    } catch (error) {
      throw new Error("Failed to read thumbnail", { cause: error });
    }
    fields = { width, height, thumbnailUrl };
  } else if (kind === "video") {
    fields = await probeVideo(deps.commands, file.name, sourcePath);
  } else {
    fields = { duration: await deps.commands("get_media_duration", { filePath: sourcePath }) };
  }
  return {
    id: "",
    name: file.name,
    type: kind,
    file,
    url: deps.assetUrl(sourcePath),
    sourcePath,
    sourceStatus: "resolved",
    sourceErrorCode: undefined,
    ...fields,
  };
}

export async function importMediaFiles(
  deps: ImportDeps,
  files: File[],
  onProgress?: (percent: number) => void,
): Promise<MediaAsset[]> {
  const assets: MediaAsset[] = [];
  let done = 0;
  for (const file of files) {
    try {
      const asset = await importOne(deps, file);
      if (asset) assets.push(asset);
    } catch (error) {
      console.error("Error processing file:", file.name, error);
      deps.toastError(`Failed to process ${file.name}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
    done += 1;
    onProgress?.(Math.round((done / files.length) * 100));
  }
  return assets;
}
