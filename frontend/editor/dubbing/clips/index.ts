export { editorClipCollector } from "./audio_collector";
export { useClipCollector } from "./use_clip_collector";
