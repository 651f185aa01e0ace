#pragma once
// Looking at a file on the user's disk by its path: get_local_file_info,
// get_local_file_bytes and validate_relink_candidate, each {path}.
#include <cstdint>

#include "lib/command.hpp"

namespace tessaline::media {

// get_local_file_bytes refuses larger files before reading them: the reply
// costs up to four JSON characters per byte.
inline constexpr std::uint64_t kLocalFileBytesLimit = 268435456;

Outcome get_local_file_info_command(CommandContext& ctx);
Outcome get_local_file_bytes_command(CommandContext& ctx);
Outcome validate_relink_candidate_command(CommandContext& ctx);

}  // namespace tessaline::media
