#pragma once
// The three ffprobe requests of the audio pipeline, each on the source's
// first audio stream.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/result.hpp"

namespace tessaline::media {

// The first audio stream's codec name as ffprobe writes it; none without one.
Result<std::optional<std::string>> probe_audio_codec(const std::string& source);

// The first audio stream's start time text; none without one.
Result<std::optional<std::string>> probe_audio_start_time(const std::string& source);

// The source's audio duration in milliseconds (stream, else container).
Result<std::uint64_t> probe_source_duration_ms(const std::string& source);

}  // namespace tessaline::media
