// How cues are shown and exported: the trailing clause punctuation strip and
// the merge of very short cues, with the user's two switches.
export { stripClauseEnding, type CueTextOptions } from "./cue_text";
export { joinCueTextPair, joinCueTexts, isNoSpaceCodePoint, SPEAKER_SEPARATOR } from "./join_text";
export { presentationMergeOptions, type MergeOptions } from "./merge_options";
export {
  mergeShortCues,
  mergeShortCuePairs,
  speakerFromClauseGroups,
  type CuePairs,
  type MergedCue,
  type PresentationCue,
  type SpeakerOf,
} from "./merge_short_cues";
export { presentationCuesByTrack, type PresentationTrackInput } from "./presentation_tracks";
export {
  cueTextOptionsOf,
  subtitleDisplayCreator,
  subtitleDisplayStore,
  type SubtitleDisplayState,
} from "./subtitle_display_store";
export { useSubtitleDisplay } from "./use_subtitle_display";
export { graphemeCount } from "../../editor_core/alignment/grapheme_count";
