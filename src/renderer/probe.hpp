#pragma once
// Video and media probes through the FFmpeg libraries (blocking calls).
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::renderer {

// The 13-key VideoInfo record of a video file.
Result<Json> probe_video_native(const std::string& path);

// The container's duration in seconds; "Missing media duration" when it has none.
Result<double> probe_media_duration(const std::string& path);

// The variable-rate rule on the stream's average and base rates.
bool is_variable_frame_rate(double average, double base);

}  // namespace tessaline::renderer
