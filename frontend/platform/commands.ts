// The program's seventy-three commands: arguments, result and how the reply
// comes back (JSON, or a raw body received as an ArrayBuffer).
import type { InvokeOptions } from "./ipc";

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
type NoArgs = Record<string, never>;

export interface TimedTokenInput {
  token: string;
  type: "word" | "punctuation" | "spacing";
  start: number;
  end: number;
  speakerId?: string | null;
  confidence?: number | null;
  rawType?: string | null;
}

export interface SegmentationConfigInput {
  sourceLanguage?: string;
  maxLines?: number;
  maxCharsPerLine?: number;
}

export interface SubtitleCue {
  lines: string[];
  startTime: number;
  endTime: number;
  sentenceIndex: number;
  clauseGroupIndex: number;
  clauseGroupId: string;
  speakerId?: string;
}

export interface TextElementInput {
  id: string;
  name: string;
  type: string;
  duration: number;
  startTime: number;
  trimStart: number;
  trimEnd: number;
  content: string;
  fontSize: number;
  fontFamily: string;
  color: string;
  backgroundColor: string;
  textAlign: string;
  fontWeight: string;
  fontStyle: string;
  textDecoration: string;
  transform: { scale: number; position: { x: number; y: number }; rotate: number };
  opacity: number;
  sentenceIndex: number | null;
  clauseGroupIndex: number | null;
  clauseGroupId: string | null;
}

export interface CueEditResult {
  ok: boolean;
  elements: TextElementInput[];
  nextSelectedElementId: string | null;
  reason?: string;
}

export interface CueCapabilities {
  canMergeDown: boolean;
  canAddLine: boolean;
}

export interface BackendFormPayload {
  fields: Record<string, string>;
  file: { fieldName: string; fileName: string; mimeType?: string; filePath: string; deleteAfterUpload?: boolean };
}

export interface SourceMedia {
  sourcePath: string;
  size: number;
  lastModified: number;
}

export interface LocalFileInfo {
  size: number;
  lastModified: number;
}

export interface PreprocessedAudio {
  audioFilePath: string;
  audioDurationMs: number;
  audioSha256: string;
  audioSizeBytes: number;
}

export interface VadCollapseResult {
  audioFilePath: string;
  sha256: string;
  sizeBytes: number;
  originalDurationMs: number;
  collapsedDurationMs: number;
  segments: { origStartMs: number; collapsedStartMs: number; durationMs: number }[];
}

export interface CanonicalAudioMeta {
  durationMs: number;
  syncOffsetMs: number;
  sampleRate: number;
  channels: number;
}

export interface DubExportSegment {
  audioPath: string;
  startMs: number;
}

export interface RelinkCandidate extends SourceMedia {
  mediaKind: "video" | "audio";
}

/** The probe record of a video file (thirteen keys). */
export type VideoInfo = Record<string, Json>;

/** One stored project as the library lists it: its metadata without the picture, and whether it has one. */
export interface StoredSummary {
  hasThumbnail: boolean;
  metadata?: Json;
  /** Only for a record without a stored duration (the summary takes the timeline end). */
  tracks?: Json;
}
/** A scene for `render_frame`; its shape belongs to the renderer. */
export type SceneDescription = object;

type Cmd<A, R, K extends "json" | "binary" = "json"> = { args: A; result: R; reply: K };
type CueTarget = { elements: TextElementInput[]; targetCueId: string };
type ProjectMedia = { projectId: string; mediaId: string };

export interface Commands {
  ping: Cmd<NoArgs, string>;
  get_platform: Cmd<NoArgs, string>;
  set_current_user: Cmd<{ userId: string }, null>;
  clear_current_user: Cmd<NoArgs, null>;
  backend_json_request: Cmd<
    { baseUrl: string; path: string; method: string; body?: Json; authToken?: string | null; timeoutSeconds?: number },
    Json
  >;
  post_backend_form_data: Cmd<
    { baseUrl: string; path: string; payload: BackendFormPayload; authToken?: string | null },
    Json
  >;
  fetch_remote_file_bytes: Cmd<{ url: string }, number[]>;
  write_temp_upload_file: Cmd<{ fileName: string; data: number[] }, string>;
  open_external_url: Cmd<{ url: string }, null>;
  build_subtitle_blocks_from_timed_tokens: Cmd<
    { tokens: TimedTokenInput[]; config?: SegmentationConfigInput | null },
    SubtitleCue[]
  >;
  segment_translation_text: Cmd<{ translatedText: string; config?: SegmentationConfigInput | null }, string[]>;
  join_cue_texts: Cmd<{ texts: string[] }, string>;
  align_text_to_count: Cmd<{ text: string; targetCount: number; config?: SegmentationConfigInput | null }, string[]>;
  get_subtitle_cue_capabilities: Cmd<CueTarget & { frameDuration: number; timelineEnd: number }, CueCapabilities>;
  split_subtitle_cue_at_caret: Cmd<
    CueTarget & { caretIndex: number; frameDuration: number; timedTokens?: TimedTokenInput[] | null },
    CueEditResult
  >;
  merge_subtitle_cue_down: Cmd<CueTarget, CueEditResult>;
  move_partial_cue_to_neighbor: Cmd<
    CueTarget & { selectionStart: number; selectionEnd: number; direction: "previous" | "next" },
    CueEditResult
  >;
  add_subtitle_cue_below: Cmd<CueTarget & { frameDuration: number; timelineEnd: number }, CueEditResult>;
  delete_subtitle_cue: Cmd<CueTarget, CueEditResult>;
  save_project_record: Cmd<{ projectId: string; project: Json }, null>;
  load_project_record: Cmd<{ projectId: string }, Json>;
  load_all_project_records: Cmd<NoArgs, Json[]>;
  load_project_summaries: Cmd<NoArgs, StoredSummary[]>;
  /** The stored picture; with `width`, decoded no smaller than that many pixels across and encoded again. */
  load_project_thumbnail: Cmd<{ projectId: string; width?: number }, string | null>;
  delete_project_record: Cmd<{ projectId: string }, null>;
  clear_project_records: Cmd<NoArgs, null>;
  save_media_metadata: Cmd<ProjectMedia & { metadata: Json }, null>;
  load_media_metadata: Cmd<ProjectMedia, Json>;
  load_all_media_metadata: Cmd<{ projectId: string }, Json[]>;
  delete_media_metadata: Cmd<ProjectMedia, null>;
  clear_media_metadata: Cmd<{ projectId: string }, null>;
  clear_all_media_metadata: Cmd<NoArgs, null>;
  load_folders: Cmd<NoArgs, Json>;
  save_folders: Cmd<{ folders: Json }, null>;
  save_word_timing_artifact: Cmd<{ projectId: string; jobId: string; artifact: Json }, null>;
  load_word_timing_artifact: Cmd<{ projectId: string; jobId: string }, Json>;
  save_dubbing_audio: Cmd<ProjectMedia & { clauseGroupId: string; audioBase64: string }, string>;
  get_preference: Cmd<{ key: string }, string | null>;
  set_preference: Cmd<{ key: string; value: string }, null>;
  remove_preference: Cmd<{ key: string }, null>;
  ensure_filesystem_layout: Cmd<NoArgs, null>;
  delete_project_artifacts: Cmd<{ projectId: string }, null>;
  resolve_source_media: Cmd<{ path: string }, SourceMedia>;
  migrate_legacy_storage_to_user: Cmd<NoArgs, boolean>;
  compute_media_fingerprint: Cmd<{ filePath: string }, { fingerprint: string }>;
  decode_audio_window: Cmd<
    ({ filePath: string } | { assetPath: string }) & { sampleRate: number; startTime?: number; endTime?: number },
    ArrayBuffer,
    "binary"
  >;
  preprocess_subtitle_audio: Cmd<ProjectMedia & { filePath: string }, PreprocessedAudio>;
  vad_collapse_audio: Cmd<ProjectMedia & { audioFilePath: string }, VadCollapseResult>;
  get_canonical_audio_meta: Cmd<ProjectMedia, CanonicalAudioMeta>;
  generate_waveform: Cmd<ProjectMedia & { filePath: string; bucketMs?: number | null }, string>;
  read_waveform_window: Cmd<ProjectMedia & { startTime: number; endTime: number }, ArrayBuffer, "binary">;
  delete_waveform: Cmd<ProjectMedia, null>;
  export_dubbing_audio: Cmd<{ segments: DubExportSegment[]; totalDurationMs: number; outputPath: string }, null>;
  get_local_file_info: Cmd<{ path: string }, LocalFileInfo>;
  get_local_file_bytes: Cmd<{ path: string }, number[]>;
  validate_relink_candidate: Cmd<{ path: string }, RelinkCandidate>;
  mpv_init: Cmd<NoArgs, null>;
  mpv_load_file: Cmd<{ filePath: string }, null>;
  mpv_play: Cmd<NoArgs, null>;
  mpv_pause: Cmd<NoArgs, null>;
  mpv_seek: Cmd<{ time: number }, null>;
  mpv_stop: Cmd<NoArgs, null>;
  mpv_set_volume: Cmd<{ volume: number }, null>;
  mpv_get_time_pos: Cmd<NoArgs, number>;
  mpv_render_frame: Cmd<{ width: number; height: number }, ArrayBuffer, "binary">;
  mpv_destroy: Cmd<NoArgs, null>;
  render_frame: Cmd<{ scene: SceneDescription; time: number }, number[]>;
  decode_video_frame: Cmd<
    { filePath: string; time: number; width: number; height: number; forceCli?: boolean | null },
    number[]
  >;
  generate_image_thumbnail: Cmd<{ filePath: string; width: number; height: number }, number[]>;
  get_image_info: Cmd<{ filePath: string }, { width: number; height: number }>;
  get_video_info: Cmd<{ filePath: string }, VideoInfo>;
  get_media_duration: Cmd<{ filePath: string }, number>;
  clear_render_caches: Cmd<NoArgs, null>;
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]["args"];
export type CommandResult<C extends CommandName> = Commands[C]["result"];

/** How each command's reply arrives; the keys are the command names. */
export const COMMAND_REPLIES: { [C in CommandName]: Commands[C]["reply"] } = {
  ping: "json",
  get_platform: "json",
  set_current_user: "json",
  clear_current_user: "json",
  backend_json_request: "json",
  post_backend_form_data: "json",
  fetch_remote_file_bytes: "json",
  write_temp_upload_file: "json",
  open_external_url: "json",
  build_subtitle_blocks_from_timed_tokens: "json",
  segment_translation_text: "json",
  join_cue_texts: "json",
  align_text_to_count: "json",
  get_subtitle_cue_capabilities: "json",
  split_subtitle_cue_at_caret: "json",
  merge_subtitle_cue_down: "json",
  move_partial_cue_to_neighbor: "json",
  add_subtitle_cue_below: "json",
  delete_subtitle_cue: "json",
  save_project_record: "json",
  load_project_record: "json",
  load_all_project_records: "json",
  load_project_summaries: "json",
  load_project_thumbnail: "json",
  delete_project_record: "json",
  clear_project_records: "json",
  save_media_metadata: "json",
  load_media_metadata: "json",
  load_all_media_metadata: "json",
  delete_media_metadata: "json",
  clear_media_metadata: "json",
  clear_all_media_metadata: "json",
  load_folders: "json",
  save_folders: "json",
  save_word_timing_artifact: "json",
  load_word_timing_artifact: "json",
  save_dubbing_audio: "json",
  get_preference: "json",
  set_preference: "json",
  remove_preference: "json",
  ensure_filesystem_layout: "json",
  delete_project_artifacts: "json",
  resolve_source_media: "json",
  migrate_legacy_storage_to_user: "json",
  compute_media_fingerprint: "json",
  decode_audio_window: "binary",
  preprocess_subtitle_audio: "json",
  vad_collapse_audio: "json",
  get_canonical_audio_meta: "json",
  generate_waveform: "json",
  read_waveform_window: "binary",
  delete_waveform: "json",
  export_dubbing_audio: "json",
  get_local_file_info: "json",
  get_local_file_bytes: "json",
  validate_relink_candidate: "json",
  mpv_init: "json",
  mpv_load_file: "json",
  mpv_play: "json",
  mpv_pause: "json",
  mpv_seek: "json",
  mpv_stop: "json",
  mpv_set_volume: "json",
  mpv_get_time_pos: "json",
  mpv_render_frame: "binary",
  mpv_destroy: "json",
  render_frame: "json",
  decode_video_frame: "json",
  generate_image_thumbnail: "json",
  get_image_info: "json",
  get_video_info: "json",
  get_media_duration: "json",
  clear_render_caches: "json",
};

export const COMMAND_NAMES = Object.keys(COMMAND_REPLIES) as CommandName[];

/** The arguments of a call: optional for a command that takes none; then the call's options (a buffer to reuse). */
export type CommandCallArgs<C extends CommandName> =
  Record<string, never> extends CommandArgs<C>
    ? [args?: CommandArgs<C>, options?: InvokeOptions]
    : [args: CommandArgs<C>, options?: InvokeOptions];

/** A typed call of one of the program's commands. */
export type CommandInvoker = <C extends CommandName>(
  command: C,
  ...args: CommandCallArgs<C>
) => Promise<CommandResult<C>>;
