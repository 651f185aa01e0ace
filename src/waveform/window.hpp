#pragma once
// The level bytes of the buckets that a time window touches.
#include <filesystem>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::waveform {

// A missing file gives no bytes. The buffer never exceeds what the file holds.
Result<Bytes> read_waveform_window(const std::filesystem::path& waveform, double start_sec, double end_sec);

}  // namespace tessaline::waveform
