#pragma once
// The error text of a failed backend reply, shared by the JSON requests and
// the multipart upload.
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline::backend {

// The string under "error" of a JSON object body, else
// "Backend request failed with status <code>".
std::string backend_error_message(std::string_view body, std::uint16_t status);

}  // namespace tessaline::backend
