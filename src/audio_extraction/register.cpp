// The audio preparation commands: canonical audio for transcription and its
// sidecar.
#include "audio_extraction/audio_preparation_commands.hpp"
#include "lib/command_registry.hpp"

namespace tessaline::media {

void register_audio_extraction_commands(CommandRegistry& registry) {
  registry.add_task("preprocess_subtitle_audio", media::preprocess_subtitle_audio_command);
  registry.add_task("get_canonical_audio_meta", media::get_canonical_audio_meta_command);
}

}  // namespace tessaline::media
