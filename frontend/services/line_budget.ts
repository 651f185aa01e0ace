// The subtitle line budget (lines per cue, characters per line), for the
// format settings screens: the editor core's segmentation store and its rules.
export * from "../editor_core/stores/subtitle_segmentation";
