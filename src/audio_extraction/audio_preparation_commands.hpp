#pragma once
// preprocess_subtitle_audio {projectId, mediaId, filePath} and
// get_canonical_audio_meta {projectId, mediaId}.
#include "lib/command.hpp"

namespace tessaline::media {

Outcome preprocess_subtitle_audio_command(CommandContext &ctx);
Outcome get_canonical_audio_meta_command(CommandContext &ctx);

} // namespace tessaline::media
