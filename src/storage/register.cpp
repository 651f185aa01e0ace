/*
 * Fills the caller's registry with the storage commands by passing it to each add function
 * declared in storage_commands.hpp in turn.
 */
#include "storage/storage_commands.hpp"

namespace tessaline::storage {

void register_storage_commands(CommandRegistry& registry) {
  add_project_record_commands(registry);
  add_project_summary_commands(registry);
  add_media_metadata_commands(registry);
  add_folder_commands(registry);
  add_word_timing_commands(registry);
  add_dub_take_commands(registry);
  add_legacy_migration_commands(registry);
}

}  // namespace tessaline::storage
