export type MediaProcessingCode = "invalid_video_metadata" | "video_probe_failed";

export class MediaProcessingError extends Error {
  override name = "MediaProcessingError";
  constructor(
    readonly code: MediaProcessingCode,
    readonly fileName: string,
    detail: string,
  ) {
    super(`${fileName}: ${detail}`);
  }
}
