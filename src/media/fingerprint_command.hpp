#pragma once
// compute_media_fingerprint {filePath} -> {fingerprint}.
#include "lib/command.hpp"

namespace tessaline::media {

Outcome compute_media_fingerprint_command(CommandContext& ctx);

}  // namespace tessaline::media
