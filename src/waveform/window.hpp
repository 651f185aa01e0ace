#pragma once
// The level bytes of the buckets that a time window touches.
#include <filesystem>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::waveform {

// The most level bytes one window gives: 24 hours at the shortest bucket
// of 10 ms. A longer window is cut there, as one past the file's end is.
inline constexpr std::uint64_t kMaxWindowBytes = 24ull * 3600 * 100;

// A missing file gives no bytes. The buffer never exceeds what the file
// holds, nor kMaxWindowBytes.
Result<Bytes> read_waveform_window(const std::filesystem::path& waveform, double start_sec, double end_sec);

}  // namespace tessaline::waveform
