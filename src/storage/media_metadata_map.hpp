#pragma once
// A project's media-metadata file read as a map from media id to record,
// in ascending byte order of the ids.
#include <filesystem>

#include "lib/result.hpp"
#include "storage/record_value.hpp"

namespace tessaline {

using MediaMetadataMap = RecordValue::object_t;

// An absent or blank file is an empty map; a value other than an object is
// "Media metadata file is corrupted".
Result<MediaMetadataMap> load_media_metadata_map(const std::filesystem::path& file);

}  // namespace tessaline
