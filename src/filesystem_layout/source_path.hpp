#pragma once
// Media file paths chosen by the user.
#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::filesystem_layout {

// The canonical path of an existing regular file named by an absolute path.
// Callers use the returned path, not the one they passed, from then on.
Result<std::filesystem::path> validate_source_path(const std::string& path);

struct ResolvedSourceMedia {
  std::string source_path;
  std::uint64_t size = 0;
  std::uint64_t last_modified = 0;  // ms since 1970, 0 before 1970
  Json to_json() const;             // {sourcePath, size, lastModified}
};

Result<ResolvedSourceMedia> resolve_source_media(const std::string& path);

}  // namespace tessaline::filesystem_layout
