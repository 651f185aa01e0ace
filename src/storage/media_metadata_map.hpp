#pragma once
// A project's media-metadata file read as a map from media id to record:
// a JSON object with its members in ascending byte order of the ids.
#include <filesystem>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::storage {

// An absent or blank file is an empty object; a value other than an object
// is "Media metadata file is corrupted".
Result<Json> load_media_metadata_map(const std::filesystem::path& file);

}  // namespace tessaline::storage
