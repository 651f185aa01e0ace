#pragma once
// fetch_remote_file_bytes: downloads an http(s) address into memory.
#include <chrono>
#include <string>

#include "lib/command.hpp"
#include "lib/http_client.hpp"

namespace tessaline::backend {

// A peer that moves no byte for this long has stalled; there is no limit on
// the whole transfer, so a big file on a slow link still finishes.
inline constexpr std::chrono::seconds kRemoteFileStallLimit{60};

// The request fetch_remote_file_bytes sends for `url`.
HttpRequest remote_file_request(const std::string& url);

Result<Bytes> fetch_remote_file_bytes(const std::string& url);

Outcome fetch_remote_file_bytes_command(CommandContext& ctx);

}  // namespace tessaline::backend
