export * from "./cue_style";
export * from "./language_codes";
export * from "./subtitle_jobs";
export * from "./subtitle_segmentation";
export * from "./subtitle_style";
export * from "./editor_view";
