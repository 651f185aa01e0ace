#pragma once
// The one-time set-up of the FFmpeg libraries at process start.
#include "lib/result.hpp"

namespace tessaline::media {

// The message a host prints before it ends the process when the set-up fails.
inline constexpr const char* kFfmpegInitFailed = "Failed to initialize FFmpeg";

// Checks that the FFmpeg libraries loaded at run time are the ones the
// program was built against and registers their devices. Runs once per
// process; later calls give the first call's outcome.
Result<void> initialize_ffmpeg();

}  // namespace tessaline::media
