/*
 * Chooses the error text for a failed exchange or for a reply with an error status.
 */
#include "backend/backend_error_message.hpp"

#include "lib/json_text.hpp"

namespace tessaline::backend {

std::string backend_transfer_error(const HttpError& error) {
  // Tested first, so the size message wins whatever the stage.
  if (error.body_too_large) return kBackendReplyTooLarge;
  return (error.stage == HttpStage::Send ? "Backend request failed: " : "Failed to read backend response: ") +
         error.message;
}

std::string backend_error_message(std::string_view body, std::uint16_t status) {
  auto parsed = parse_json_text(body);
  if (parsed && parsed->is_object()) {
    auto it = parsed->find("error");
    // A body that is not JSON, or whose error is not a string, falls back to the status.
    if (it != parsed->end() && it->is_string()) return it->get<std::string>();
  }
  return "Backend request failed with status " + std::to_string(status);
}

}  // namespace tessaline::backend
