#pragma once
// Each file of this folder adds its own commands.
#include "lib/command_registry.hpp"

namespace tessaline::storage {

void add_project_record_commands(CommandRegistry& registry);
void add_project_summary_commands(CommandRegistry& registry);
void add_media_metadata_commands(CommandRegistry& registry);
void add_folder_commands(CommandRegistry& registry);
void add_word_timing_commands(CommandRegistry& registry);
void add_dub_take_commands(CommandRegistry& registry);
void add_legacy_migration_commands(CommandRegistry& registry);

}  // namespace tessaline::storage
