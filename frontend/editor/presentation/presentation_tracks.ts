// The cues each text track shows in the preview and writes to a file: a
// source track with a translation track merges with it in pairs, every
// other track on its own, with the options of its language.
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import type { MergeOptions } from "./merge_options";
import {
  mergeShortCuePairs,
  mergeShortCues,
  type MergedCue,
  type PresentationCue,
  type SpeakerOf,
} from "./merge_short_cues";

export interface PresentationTrackInput<T extends PresentationCue> {
  id: string;
  /** The track's cues in time order. */
  cues: T[];
}

type Mapping = Pick<SubtitleTrackMapping, "trackId" | "translationTrackId" | "sourceLanguage" | "translationLanguage">;

export function presentationCuesByTrack<T extends PresentationCue>(
  tracks: PresentationTrackInput<T>[],
  mappings: Mapping[],
  speakerOf: SpeakerOf,
  optionsFor: (sourceLanguage: string, translationLanguage?: string) => MergeOptions,
): Map<string, (T | MergedCue<T>)[]> {
  const byId = new Map(tracks.map((t) => [t.id, t]));
  const out = new Map<string, (T | MergedCue<T>)[]>();
  for (const mapping of mappings) {
    const source = byId.get(mapping.trackId);
    const translation = mapping.translationTrackId ? byId.get(mapping.translationTrackId) : undefined;
    if (!source || !translation || out.has(source.id)) continue;
    const merged = mergeShortCuePairs(
      { source: source.cues, translation: translation.cues },
      speakerOf,
      optionsFor(mapping.sourceLanguage, mapping.translationLanguage),
    );
    out.set(source.id, merged.source);
    out.set(translation.id, merged.translation);
  }
  for (const track of tracks) {
    if (out.has(track.id)) continue;
    const asSource = mappings.find((m) => m.trackId === track.id);
    const asTranslation = mappings.find((m) => m.translationTrackId === track.id);
    const language = asSource?.sourceLanguage ?? asTranslation?.translationLanguage ?? "auto";
    out.set(track.id, mergeShortCues(track.cues, speakerOf, optionsFor(language)));
  }
  return out;
}
