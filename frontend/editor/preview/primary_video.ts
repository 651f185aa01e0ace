// The video the preview plays: the first clip of the main video track, when its file is at hand.
import type { MediaAsset, TimelineTrack, VideoElement } from "../../editor_core/model";

export interface PrimaryVideoSource {
  url: string;
  sourcePath: string;
  element: VideoElement;
  mediaAsset: MediaAsset;
}

export function primaryVideoOf(tracks: TimelineTrack[], assets: MediaAsset[]): PrimaryVideoSource | null {
  const main = tracks.find((t) => t.type === "video" && t.isMain);
  const element = (main?.elements ?? [])
    .filter((e): e is VideoElement => e.type === "video")
    .sort((a, b) => a.startTime - b.startTime)[0];
  const asset = element?.mediaId ? assets.find((a) => a.id === element.mediaId) : undefined;
  if (!element || !asset || !asset.url || asset.sourceStatus !== "resolved" || !asset.sourcePath) return null;
  if (asset.type !== "video") return null;
  return { url: asset.url, sourcePath: asset.sourcePath, element, mediaAsset: asset };
}
