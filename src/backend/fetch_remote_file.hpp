#pragma once
// fetch_remote_file_bytes: downloads an http(s) address into memory.
#include <string>

#include "lib/command.hpp"

namespace tessaline::backend {

Result<Bytes> fetch_remote_file_bytes(const std::string& url);

Outcome fetch_remote_file_bytes_command(CommandContext& ctx);

}  // namespace tessaline::backend
