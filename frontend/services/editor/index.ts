// What the editor screen builds on: the editor core and the services around it.
// Loaded on first use, through `loadEditorServices` of the services' public face.
export * from "../../editor_core";
export { BUFFER_SECONDS, nativeClipDecoder, WINDOW_SECONDS } from "../../editor_core/playback/clip_decoder";
export { AHEAD_LIMIT_SECONDS } from "../../editor_core/playback/audio_manager";
export { decodePcm } from "../../editor_core/playback/pcm_window";
export { browserFrameClock } from "../../editor_core/playback/frame_clock";
export { PlaybackManager } from "../../editor_core/playback/playback_manager";
export { createEditorPort, createMediaGateway } from "../editor_port";
export { WaveformManager, type WaveformProgress } from "../waveform_manager";
export { MediaArtifactService } from "../media_artifact_service";
export { renderProjectThumbnail, buildThumbnailScene } from "../project_thumbnail";
