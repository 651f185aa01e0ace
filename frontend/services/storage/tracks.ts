// Rules that keep a project's track list valid.
import { randomUuid } from "./ids";
import type { TimelineTrack } from "./project_types";

const DEFAULT_TRACK_NAMES: Record<string, string> = {
  video: "Video track",
  text: "Text track",
  audio: "Audio track",
};

export function createTrack(type: string, name?: string): TimelineTrack {
  const base = { id: randomUuid(), name: name ?? DEFAULT_TRACK_NAMES[type] ?? "Track", elements: [] };
  switch (type) {
    case "video":
      return { ...base, type, muted: false, isMain: false };
    case "text":
      return { ...base, type, hidden: false };
    case "audio":
      return { ...base, type, muted: false };
    default:
      throw new Error(`Unsupported track type: ${type}`);
  }
}

export function createMainTrack(): TimelineTrack {
  return { ...createTrack("video", "Main Track"), isMain: true };
}

export function findMainTrack(tracks: TimelineTrack[]): TimelineTrack | undefined {
  return tracks.find((t) => t.type === "video" && t.isMain === true);
}

export function getMainTrack(tracks: TimelineTrack[]): TimelineTrack {
  const main = findMainTrack(tracks);
  if (!main) throw new Error("Main video track is missing");
  return main;
}

export function ensureMainTrack(tracks: TimelineTrack[]): TimelineTrack[] {
  return findMainTrack(tracks) ? tracks : [createMainTrack(), ...tracks];
}

/** The largest element end over all tracks; 0 when there is none. */
export function timelineEnd(tracks: readonly { elements?: unknown }[]): number {
  let end = 0;
  for (const track of tracks) {
    if (!Array.isArray(track.elements)) continue;
    for (const e of track.elements as { startTime?: unknown; duration?: unknown }[]) {
      const stop = Number(e?.startTime) + Number(e?.duration);
      if (Number.isFinite(stop) && stop > end) end = stop;
    }
  }
  return end;
}
