#pragma once
#include <string>

#include "lib/command_registry.hpp"
#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::vad {

// The whole collapse of one media item's canonical audio; the reply is CollapsedAudio.
Result<Json> vad_collapse_job(const std::string& user_id, const std::string& project_id, const std::string& media_id,
                              const std::string& audio_file_path);

void add_collapse_command(CommandRegistry& registry);

}  // namespace tessaline::vad
