/*
 * Turns a project's metadata file into a JSON object, so callers can look up, insert and erase
 * without checking its type.
 */
#include "storage/media_metadata_map.hpp"

#include "storage/record_file.hpp"

namespace tessaline::storage {

Result<Json> load_media_metadata_map(const std::filesystem::path& file) {
  TL_TRY(std::optional<Json> value, read_json_file(file));
  if (!value) return Json::object();
  if (!value->is_object()) return fail("Media metadata file is corrupted");
  return std::move(*value);
}

}  // namespace tessaline::storage
