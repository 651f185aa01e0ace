#pragma once
// Whether a file made from another is still current: written at or after
// its source, to the nanosecond the file system keeps.
#include <ctime>
#include <filesystem>
#include <optional>

namespace tessaline {

// The file's last write time; none when it cannot be queried (missing, no access).
std::optional<timespec> modified_at(const std::filesystem::path& path);

// True when `file` was last written at or after `source`; false when either
// cannot be queried.
bool is_newer_than_source(const std::filesystem::path& file, const std::filesystem::path& source);

}  // namespace tessaline
