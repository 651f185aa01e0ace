import { isResolved, type MediaAsset, type Project, type TimelineTrack, type Transform } from "../editor_core/model";
import type { NativePort } from "../editor_core/native_port";

type Background = { type: "blur"; blurIntensity: number } | { type: "transparent" } | { type: "color"; color: string };

interface LayerCommon {
  filePath: string;
  duration: number;
  timeOffset: number;
  trimStart: number;
  trimEnd: number;
  transform: Transform;
  opacity: number;
}

type Layer =
  ({ type: "video"; mediaId: string; forceCliDecode: boolean } & LayerCommon) | ({ type: "image" } & LayerCommon);

export interface SceneDescription {
  width: number;
  height: number;
  fps: number;
  duration: number;
  background: Background;
  layers: Layer[];
}

const IDENTITY: Transform = { scale: 1, position: { x: 0, y: 0 }, rotate: 0 };

/** The picture of the project without subtitles: its visual layers over its background. */
export function buildThumbnailScene(args: {
  project: Project;
  tracks: TimelineTrack[];
  mediaAssets: MediaAsset[];
  duration: number;
}): SceneDescription {
  const { settings } = args.project;
  const bg = settings.background;
  const background: Background =
    bg.type === "blur"
      ? { type: "blur", blurIntensity: bg.blurIntensity ?? 8 }
      : bg.color === "transparent"
        ? { type: "transparent" }
        : { type: "color", color: bg.color };
  const assets = new Map(args.mediaAssets.map((a) => [a.id, a]));
  const ordered = [
    ...args.tracks.filter((t) => t.type === "video" && t.isMain),
    ...args.tracks.filter((t) => !(t.type === "video" && t.isMain)),
  ].filter((t) => !(t.type === "text" && t.hidden));
  const layers: Layer[] = [];
  for (const track of ordered) {
    // Only the visual elements are sorted: a text track's 5,000 cues add no layer.
    const elements = track.elements
      .filter((e) => e.type === "video" || e.type === "image")
      .sort((a, b) => a.startTime - b.startTime || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    for (const element of elements) {
      const asset = element.mediaId ? assets.get(element.mediaId) : undefined;
      if (!asset || !isResolved(asset) || !asset.sourcePath) continue;
      const common: LayerCommon = {
        filePath: asset.sourcePath,
        duration: element.duration,
        timeOffset: element.startTime,
        trimStart: element.trimStart,
        trimEnd: element.trimEnd,
        transform: element.transform ?? IDENTITY,
        opacity: element.opacity ?? 1,
      };
      if (asset.type === "video")
        layers.push({ type: "video", mediaId: asset.id, ...common, forceCliDecode: asset.needsCliDecode ?? false });
      else layers.push({ type: "image", ...common });
    }
  }
  return {
    width: settings.canvasSize.width,
    height: settings.canvasSize.height,
    fps: settings.fps,
    duration: args.duration,
    background,
    layers,
  };
}

export function thumbnailTime(duration: number): number {
  return Math.min(3, Math.max(0, duration - 0.1));
}

async function jpegDataUrl(bytes: Uint8Array): Promise<string> {
  if (typeof FileReader !== "undefined") {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(new Error("Failed to read project thumbnail"));
      reader.readAsDataURL(new Blob([bytes as BlobPart], { type: "image/jpeg" }));
    });
  }
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:image/jpeg;base64,${btoa(binary)}`;
}

/** Renders the project's picture as a JPEG data URL, or null. */
export async function renderProjectThumbnail(
  port: NativePort,
  args: { project: Project; tracks: TimelineTrack[]; mediaAssets: MediaAsset[]; duration: number },
): Promise<string | null> {
  if (args.duration === 0) return null;
  try {
    const scene = buildThumbnailScene(args);
    const reply = await port.invoke("render_frame", {
      scene,
      time: thumbnailTime(args.duration),
    });
    const bytes = reply instanceof ArrayBuffer ? new Uint8Array(reply) : Uint8Array.from(reply);
    return await jpegDataUrl(bytes);
  } catch (error) {
    console.error("Failed to render project thumbnail:", error);
    return null;
  }
}
