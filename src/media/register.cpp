// The media commands: the media fingerprint and decoded audio.
#include "lib/command_registry.hpp"
#include "media/decode_audio_command.hpp"
#include "media/fingerprint_command.hpp"

namespace tessaline::media {

void register_media_commands(CommandRegistry& registry) {
  registry.add_task("compute_media_fingerprint", media::compute_media_fingerprint_command);
  registry.add_task("decode_audio_window", media::decode_audio_window_command);
}

}  // namespace tessaline::media
