#pragma once
// One frame through the ffmpeg program, read as raw RGBA from its output.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/json_read.hpp"

namespace tessaline::renderer {

// The 13 arguments of one frame grab, for the checked path.
std::vector<std::string> cli_frame_arguments(const std::string& checked_path, double time, std::uint32_t width,
                                             std::uint32_t height);

Result<Bytes> grab_frame_via_cli(const std::string& path, double time, std::uint32_t width, std::uint32_t height);

}  // namespace tessaline::renderer
