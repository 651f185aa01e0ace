#pragma once
// A media item's canonical audio: a 16 kHz mono 16-bit WAV of the source's
// audio, reused while current and complete, made by ffmpeg otherwise.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "lib/result.hpp"

namespace tessaline::media {

// Gives the path of a complete canonical WAV for the media item, extracting
// it when there is none, it is older than the source, it was made from
// another source, or it is too short. Calls for the same WAV run one after
// the other. `source` is a path validate_source_path has accepted.
Result<std::filesystem::path> ensure_canonical_audio(
    const std::string &user_id, const std::string &project_id,
    const std::string &media_id, const std::filesystem::path &source);

// Decodes `input`'s audio into a 16 kHz mono 16-bit WAV at `output` with
// ffmpeg.
Result<void> extract_canonical_wav(const std::string &input,
                                   const std::string &output);

// The shortest complete length for a source of `source_ms`: 97 %, truncated.
std::uint64_t completeness_threshold_ms(std::uint64_t source_ms);

// The codecs whose decoding in ffmpeg drops audio; such sources go through AAC
// first.
bool is_legacy_codec(const std::string &codec);

// Renames `temporary` over `target`: five tries 80 ms apart, then once more
// after deleting the target. On failure the temporary file is deleted.
using RenameFile = std::function<std::error_code(
    const std::filesystem::path &, const std::filesystem::path &)>;
Result<void> move_into_place(const std::filesystem::path &temporary,
                             const std::filesystem::path &target,
                             const RenameFile &rename);
Result<void> move_into_place(const std::filesystem::path &temporary,
                             const std::filesystem::path &target);

} // namespace tessaline::media
