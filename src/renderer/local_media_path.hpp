#pragma once
// Scene and command paths reach the decoders only as local regular files:
// never as a URL, a device, a pipe or an option.
#include <string>

#include "lib/result.hpp"

namespace tessaline::renderer {

// The canonical path of a file that passes validate_source_path (absolute,
// regular, outside /proc, /sys and /dev). Any other path fails with the
// system's text for a missing file, so callers report it as they report a
// file that is not there.
Result<std::string> local_media_file(const std::string& path);

// The name to hand FFmpeg or the ffmpeg program for a checked path: always
// read through the file protocol, so no prefix or leading '-' changes its meaning.
std::string ffmpeg_file_url(const std::string& checked_path);

}  // namespace tessaline::renderer
