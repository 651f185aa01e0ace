#pragma once
// backend_json_request: one JSON request to the backend with the user's
// bearer token, answered with the backend's JSON reply.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/command.hpp"

namespace tessaline::backend {

struct BackendJsonRequest {
  std::string base_url;
  std::string path;
  std::string method;
  std::optional<Json> body;
  std::optional<std::string> auth_token;
  std::optional<std::uint64_t> timeout_seconds;
};

inline constexpr std::uint64_t kDefaultTimeoutSeconds = 90;

Result<Json> backend_json_request(const BackendJsonRequest& request);

Outcome backend_json_request_command(CommandContext& ctx);

}  // namespace tessaline::backend
