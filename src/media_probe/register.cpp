// The local file commands: file information, file bytes and relink checks.
#include "lib/command_registry.hpp"
#include "media_probe/local_file_commands.hpp"

namespace tessaline::media {

void register_media_probe_commands(CommandRegistry& registry) {
  registry.add_task("get_local_file_info", media::get_local_file_info_command);
  registry.add_task("get_local_file_bytes", media::get_local_file_bytes_command);
  registry.add_task("validate_relink_candidate", media::validate_relink_candidate_command);
}

}  // namespace tessaline::media
