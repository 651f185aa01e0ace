// How a track's toggle in the label column is drawn: a speaker for sound
// tracks, an eye for text tracks, "off" by the track's flag or the page's state.
import type { TimelineTrack } from "../../editor_core/model";
import type { DisplayMode } from "../preview/display_mode";

export function isSpeakerOff(track: Pick<TimelineTrack, "muted">, playbackMuted: boolean): boolean {
  return track.muted === true || playbackMuted;
}

/** Hidden by the track's flag, or by the subtitle display mode. */
export function isEyeOff(
  track: Pick<TimelineTrack, "id" | "hidden">,
  mode: DisplayMode,
  translationTrackIds: ReadonlySet<string>,
): boolean {
  if (track.hidden === true || mode === "hidden") return true;
  const isTranslation = translationTrackIds.has(track.id);
  if (mode === "original") return isTranslation;
  if (mode === "translation") return !isTranslation;
  return false;
}

/** The track's context menu entries, in order. */
export function trackMenuItems(track: Pick<TimelineTrack, "type" | "muted" | "hidden" | "isMain">): string[] {
  const items =
    track.type === "text"
      ? [track.hidden ? "Show track" : "Hide track"]
      : [track.muted ? "Unmute track" : "Mute track"];
  return [...items, "Delete track"];
}
