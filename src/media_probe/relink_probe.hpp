#pragma once
// Whether a file picked to replace a missing source holds a playable video
// or an audio stream, read with the FFmpeg libraries.
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline::media {

enum class MediaKind { Video, Audio };
const char* media_kind_name(MediaKind kind);  // "video" / "audio"

// Opens the file for reading and reads at most one byte; an empty file passes.
// Fails with "unreadable_source: Failed to open source file for reading: " or
// "unreadable_source: Failed to read source file for validation: " and the cause.
Result<void> check_source_readable(const std::filesystem::path& path);

// Audio with a playable video is video, audio alone is audio, a playable
// video alone is video. A cover picture is never a playable video. Fails with
// "probe_failed: ..." or "unsupported_media_kind: ...".
Result<MediaKind> probe_relink_candidate(const std::filesystem::path& path);

}  // namespace tessaline::media
