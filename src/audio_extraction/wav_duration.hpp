#pragma once
// The length of a canonical WAV (16 kHz mono 16-bit) from its data chunk.
#include <cstdint>
#include <filesystem>

#include "lib/result.hpp"

namespace tessaline::media {

// Walks the chunk headers, seeking over bodies, to the data chunk; the data
// length is capped by the bytes the file holds. 32 bytes make 1 ms.
Result<std::uint64_t> wav_duration_ms(const std::filesystem::path &path);

} // namespace tessaline::media
