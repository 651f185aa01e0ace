// The video the preview plays: the first clip of the main video track, when its file is at hand.
import type { MediaAsset, TimelineTrack, VideoElement } from "../../editor_core/model";

export interface PrimaryVideoSource {
  url: string;
  sourcePath: string;
  element: VideoElement;
  mediaAsset: MediaAsset;
}

/** A video whose file the player can open. */
const playable = (asset: MediaAsset | undefined): asset is MediaAsset & { url: string; sourcePath: string } =>
  !!asset && !!asset.url && asset.sourceStatus === "resolved" && !!asset.sourcePath && asset.type === "video";

export function primaryVideoOf(tracks: TimelineTrack[], assets: MediaAsset[]): PrimaryVideoSource | null {
  const main = tracks.find((t) => t.type === "video" && t.isMain);
  const element = (main?.elements ?? [])
    .filter((e): e is VideoElement => e.type === "video")
    .sort((a, b) => a.startTime - b.startTime)[0];
  const asset = element?.mediaId ? assets.find((a) => a.id === element.mediaId) : undefined;
  if (!element || !playable(asset)) return null;
  return { url: asset.url, sourcePath: asset.sourcePath, element, mediaAsset: asset };
}

/** The file the player opens for the primary video. */
export const videoFileOf = (primary: PrimaryVideoSource) => ({
  sourcePath: primary.sourcePath,
  mediaId: primary.mediaAsset.id,
});

/**
 * The file of a project's one playable video, known before its tracks are
 * read: the primary video when there is one. Null with none or several.
 */
export function soleVideoFile(assets: MediaAsset[]): { sourcePath: string; mediaId: string } | null {
  const videos = assets.filter(playable);
  return videos.length === 1 ? { sourcePath: videos[0].sourcePath, mediaId: videos[0].id } : null;
}
