/*
 * Tests command arguments by value alone, without using a player, and answers a code with a
 * message for the interface. The tests inside a function run in order, so the first one that fails
 * decides which message is given.
 */
#include "mpv/command_checks.hpp"

#include <cmath>
#include <filesystem>

#include "lib/utf8_text.hpp"

namespace tessaline::mpv {

std::optional<MpvCommandError> validate_media_file_path(const std::string& path) {
  // Text that is not UTF-8 is not blank; it fails the file test instead.
  if (is_valid_utf8(path) && is_blank_text(path))
    return MpvCommandError{"invalid_file_path", "media file path is required"};
  // A std::string may hold a null byte, but a C string ends there, so the file system would see a
  // shorter path than the one given.
  if (path.find('\0') != std::string::npos)
    return MpvCommandError{"invalid_file_path", "media file path contains a null byte"};
  std::error_code error;
  // The error_code overload reports trouble without throwing. Directories, dangling links and
  // paths that cannot be examined all answer file_not_found.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), error))
    return MpvCommandError{"file_not_found", "media file does not exist"};
  return std::nullopt;
}

std::optional<MpvCommandError> validate_render_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0)
    return MpvCommandError{"invalid_render_size", "render width and height must be greater than zero"};
  if (width > kMaxRenderSide || height > kMaxRenderSide)
    return MpvCommandError{"invalid_render_size",
                           "render dimensions must be at most " + std::to_string(kMaxRenderSide) + "px"};
  // Sides within the limit can still make too large a frame: 8192 x 2048 is exactly 16777216 and
  // passes, 8192 x 2049 fails.
  if (static_cast<std::uint64_t>(width) * height > kMaxRenderPixels)
    return MpvCommandError{"invalid_render_size",
                           "render frame must be at most " + std::to_string(kMaxRenderPixels) + " pixels"};
  return std::nullopt;
}

std::optional<MpvCommandError> validate_seek_time(double seconds) {
  // NaN compares false with both bounds, so isfinite has to reject it.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeekSeconds)
    return MpvCommandError{"invalid_seek_time", "seek time must be finite and between 0 and " +
                                                    std::to_string(static_cast<int>(kMaxSeekSeconds)) + " seconds"};
  return std::nullopt;
}

std::optional<MpvCommandError> validate_volume(double volume) {
  if (!std::isfinite(volume) || volume < 0 || volume > 100)
    return MpvCommandError{"invalid_volume", "volume must be finite and between 0 and 100"};
  return std::nullopt;
}

}  // namespace tessaline::mpv
