#include "storage/media_metadata_map.hpp"

#include "storage/record_file.hpp"

namespace tessaline {

Result<MediaMetadataMap> load_media_metadata_map(const std::filesystem::path& file) {
  TL_TRY(std::optional<RecordValue> value, read_json_file(file));
  if (!value) return MediaMetadataMap{};
  if (!value->is_object()) return fail("Media metadata file is corrupted");
  return std::move(value->get_ref<MediaMetadataMap&>());
}

}  // namespace tessaline
