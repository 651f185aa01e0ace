/*
 * Holds the closed list of command names and a lookup over it that also works at compile time. The
 * command registry consults it before accepting a handler, so a new command needs its name here
 * before it can be registered; listing a name does not by itself provide a handler.
 */
#pragma once
// The seventy-one command names the interface may invoke.
#include <array>
#include <string_view>

namespace tessaline {

// The size must change together with the list. One name too many does not compile, but one too few
// compiles and leaves an empty string_view at the end, which would make the empty name count as a
// command. Order has no effect on the lookup.
inline constexpr std::array<std::string_view, 71> kCommandNames = {
    "ping",
    "get_platform",
    "set_current_user",
    "clear_current_user",
    "backend_json_request",
    "post_backend_form_data",
    "fetch_remote_file_bytes",
    "write_temp_upload_file",
    "open_external_url",
    "build_subtitle_blocks_from_timed_tokens",
    "segment_translation_text",
    "join_cue_texts",
    "align_text_to_count",
    "get_subtitle_cue_capabilities",
    "split_subtitle_cue_at_caret",
    "merge_subtitle_cue_down",
    "move_partial_cue_to_neighbor",
    "add_subtitle_cue_below",
    "delete_subtitle_cue",
    "save_project_record",
    "load_project_record",
    "load_all_project_records",
    "delete_project_record",
    "clear_project_records",
    "save_media_metadata",
    "load_media_metadata",
    "load_all_media_metadata",
    "delete_media_metadata",
    "clear_media_metadata",
    "clear_all_media_metadata",
    "load_folders",
    "save_folders",
    "save_word_timing_artifact",
    "load_word_timing_artifact",
    "save_dubbing_audio",
    "get_preference",
    "set_preference",
    "remove_preference",
    "ensure_filesystem_layout",
    "delete_project_artifacts",
    "resolve_source_media",
    "migrate_legacy_storage_to_user",
    "compute_media_fingerprint",
    "decode_audio_window",
    "preprocess_subtitle_audio",
    "vad_collapse_audio",
    "get_canonical_audio_meta",
    "generate_waveform",
    "read_waveform_window",
    "delete_waveform",
    "export_dubbing_audio",
    "get_local_file_info",
    "get_local_file_bytes",
    "validate_relink_candidate",
    "mpv_init",
    "mpv_load_file",
    "mpv_play",
    "mpv_pause",
    "mpv_seek",
    "mpv_stop",
    "mpv_set_volume",
    "mpv_get_time_pos",
    "mpv_render_frame",
    "mpv_destroy",
    "render_frame",
    "decode_video_frame",
    "generate_image_thumbnail",
    "get_image_info",
    "get_video_info",
    "get_media_duration",
    "clear_render_caches",
};

// Compares whole names, case included, so "Ping" does not match "ping". The scan visits at most 71
// entries and needs no table built at start-up.
constexpr bool is_command_name(std::string_view name) {
  for (auto n : kCommandNames)
    if (n == name) return true;
  return false;
}

}  // namespace tessaline
