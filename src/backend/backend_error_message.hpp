#pragma once
// The error text of a failed backend reply, shared by the JSON requests and
// the multipart upload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/http_client.hpp"

namespace tessaline::backend {

// No backend reply comes near this; a bigger one is refused before it is
// parsed, so a server cannot make the program hold more than a few times it.
inline constexpr std::size_t kBackendReplyLimit = 64u << 20;
inline constexpr const char* kBackendReplyTooLarge = "Backend response too large";

// The message of an exchange with the backend that failed: "Backend request
// failed: ..." before the reply head, "Failed to read backend response: ..."
// after it, kBackendReplyTooLarge for a reply over kBackendReplyLimit.
std::string backend_transfer_error(const HttpError& error);

// The string under "error" of a JSON object body, else
// "Backend request failed with status <code>".
std::string backend_error_message(std::string_view body, std::uint16_t status);

}  // namespace tessaline::backend
