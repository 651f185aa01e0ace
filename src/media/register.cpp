// The media commands: the media fingerprint.
#include "lib/command_registry.hpp"
#include "media/fingerprint_command.hpp"

namespace tessaline::media {

void register_media_commands(CommandRegistry& registry) {
  registry.add_task("compute_media_fingerprint", media::compute_media_fingerprint_command);
}

}  // namespace tessaline::media
