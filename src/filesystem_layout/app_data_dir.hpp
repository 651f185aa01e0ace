#pragma once
// The application data folder: $XDG_DATA_HOME (else ~/.local/share) joined
// with the application identifier. Resolved afresh on every call, never cached.
#include <filesystem>

#include "lib/result.hpp"

namespace tessaline {

inline constexpr const char* kAppIdentifier = "com.tessaline.desktop";

// Fails with "Failed to get app data dir: " and the cause.
Result<std::filesystem::path> app_data_dir();

}  // namespace tessaline
