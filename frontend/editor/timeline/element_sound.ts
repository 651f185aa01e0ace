// Which elements carry sound: audio elements of an audio item, and videos whose
// item has an audio stream (or an unknown count).
import { hasSound, type MediaAsset, type TimelineElement } from "../../editor_core/model";

export function mediaOf(element: TimelineElement, assets: readonly MediaAsset[]): MediaAsset | undefined {
  const id = element.mediaId;
  return typeof id === "string" ? assets.find((a) => a.id === id) : undefined;
}

export function carriesAudio(element: TimelineElement, asset: MediaAsset | undefined): boolean {
  if (element.type !== "audio" && element.type !== "video") return false;
  return !!asset && hasSound(asset) && (element.type === "video" || asset.type === "audio");
}
