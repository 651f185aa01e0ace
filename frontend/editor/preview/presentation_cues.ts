// The cues the preview shows: styled, short cues merged per track, indexed by
// start for the query at the playhead.
import type { TextElement, TimelineTrack } from "../../editor_core/model";
import {
  applyStyleToTracks,
  sourceCueY,
  translationCueY,
  type SubtitleStyle,
} from "../../editor_core/stores/cue_style";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import { presentationCuesByTrack, type MergeOptions, type PresentationCue, type SpeakerOf } from "../presentation";

export type ShownCue = TextElement & { _presentationSource?: "merge" };

export interface PresentationTrack {
  cues: ShownCue[];
  starts: number[];
  /** The longest cue's duration: how far back a cue still showing can start. */
  longest: number;
}

export type PresentationTracks = Map<string, PresentationTrack>;

export interface PresentationInput {
  tracks: TimelineTrack[];
  /** The open project's subtitle track mappings. */
  mappings: SubtitleTrackMapping[];
  /** The project's own style, or null when it has none. */
  style: SubtitleStyle | null;
  canvasHeight: number;
  speakerOf: SpeakerOf;
  mergeOptions(sourceLanguage: string, translationLanguage: string | undefined): MergeOptions;
}

/** The project's tracks with its style applied to the subtitle tracks, translations a row lower. */
export function styledTracks(input: Pick<PresentationInput, "tracks" | "mappings" | "style" | "canvasHeight">) {
  if (!input.style) return input.tracks;
  const source = new Set(input.mappings.map((m) => m.trackId));
  const translation = new Set(input.mappings.flatMap((m) => (m.translationTrackId ? [m.translationTrackId] : [])));
  const gap = translationCueY(input.canvasHeight) - sourceCueY(input.canvasHeight);
  return applyStyleToTracks(input.tracks, input.style, source, translation, gap);
}

function indexed(cues: ShownCue[]): PresentationTrack {
  const sorted = [...cues].sort((a, b) => a.startTime - b.startTime);
  return {
    cues: sorted,
    starts: sorted.map((c) => c.startTime),
    longest: sorted.reduce((m, c) => Math.max(m, c.duration), 0),
  };
}

const textCues = (track: TimelineTrack) =>
  track.elements.filter((e): e is TextElement => e.type === "text").sort((a, b) => a.startTime - b.startTime);

export function buildPresentationTracks(input: PresentationInput): PresentationTracks {
  const tracks = styledTracks(input).filter((t) => t.type === "text");
  const byTrack = presentationCuesByTrack<TextElement & PresentationCue>(
    tracks.map((t) => ({ id: t.id, cues: textCues(t) })),
    input.mappings,
    input.speakerOf,
    input.mergeOptions,
  );
  const out: PresentationTracks = new Map();
  for (const [id, cues] of byTrack) out.set(id, indexed(cues as ShownCue[]));
  return out;
}

/** The last index whose start is at or before `time`, or -1. */
function lastStartingBy(starts: number[], time: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (starts[mid] <= time) {
      found = mid;
      lo = mid + 1;
    } else hi = mid - 1;
  }
  return found;
}

/** The cues showing at `time` on the given tracks (all when none given), by start, then id. */
export function visibleSubtitlesAt(tracks: PresentationTracks, time: number, trackIds?: Iterable<string>): ShownCue[] {
  if (!Number.isFinite(time)) return [];
  const out: ShownCue[] = [];
  for (const id of trackIds ?? tracks.keys()) {
    const track = tracks.get(id);
    if (!track) continue;
    for (let i = lastStartingBy(track.starts, time); i >= 0; i--) {
      const cue = track.cues[i];
      if (time - cue.startTime > track.longest) break;
      if (cue.startTime <= time && time < cue.startTime + cue.duration) out.push(cue);
    }
  }
  return out.sort((a, b) => a.startTime - b.startTime || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}
