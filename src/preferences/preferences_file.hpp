#pragma once
// The global preferences file: one JSON object of string values in the
// application data folder. A damaged file is copied aside and repaired.
#include <filesystem>
#include <string>
#include <unordered_map>

#include "lib/result.hpp"

namespace tessaline::preferences {

using PreferencesMap = std::unordered_map<std::string, std::string>;

// <app data>/preferences.json; creates the application data folder.
Result<std::filesystem::path> preferences_path();

// The map stored at `path`; a missing or blank file is empty. A damaged file
// is backed up, rewritten with what could be salvaged, and that is returned.
Result<PreferencesMap> read_preferences(const std::filesystem::path& path);

// Copies `text` to preferences.corrupt-<seconds>.json beside `path`.
Result<void> backup_corrupt_preferences(const std::filesystem::path& path, const std::string& text);

// Replaces the file atomically with the map as one compact JSON object.
Result<void> write_preferences(const std::filesystem::path& path, const PreferencesMap& map);

}  // namespace tessaline::preferences
