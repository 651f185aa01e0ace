// The editor's view state: the memory stores and the hooks over the core's
// selection and playback mode.
export * from "./view_stores";
export { useIsSelected, useSelectedElements } from "./use_selection";
export { usePlaybackMode, type PlaybackModeView } from "./use_playback_mode";
export { followUpFrame } from "./follow_up_frame";
