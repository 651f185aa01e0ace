#pragma once
// The paths an export hands to ffmpeg, checked before any work.
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tessaline::dubbing_export {

// Absolute, ending in .wav or .mp3, in a folder that exists.
// Fails with "Invalid export path: " and the reason.
Result<std::filesystem::path> validate_export_path(const std::string& output_path);

// A take must be an existing regular file: "Invalid dub take path: " and the reason.
Result<std::filesystem::path> validate_take_path(const std::string& take_path);

}  // namespace tessaline::dubbing_export
