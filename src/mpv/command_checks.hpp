#pragma once
// Argument checks of the player commands, made before the player lock is taken.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/reply.hpp"

namespace tessaline::mpv {

inline constexpr double kMaxSeekSeconds = 86400;
inline constexpr std::uint32_t kMaxRenderSide = 8192;
inline constexpr std::uint64_t kMaxRenderPixels = 16777216;

// Each answers the first failing test, or nothing.
std::optional<MpvCommandError> validate_media_file_path(const std::string& path);
std::optional<MpvCommandError> validate_render_size(std::uint32_t width, std::uint32_t height);
std::optional<MpvCommandError> validate_seek_time(double seconds);
std::optional<MpvCommandError> validate_volume(double volume);

}  // namespace tessaline::mpv
