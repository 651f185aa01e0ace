#pragma once
// post_backend_form_data: a local file and text fields sent to the backend
// as one multipart/form-data POST with the user's bearer token.
#include <chrono>
#include <optional>
#include <string>

#include "backend/form_payload.hpp"
#include "lib/command.hpp"

namespace tessaline::backend {

struct BackendFormRequest {
  std::string base_url;
  std::string path;
  BackendFormPayload payload;
  std::optional<std::string> auth_token;
  // A body that stops moving for this long fails the upload (a peer that
  // stopped reading would otherwise hold the caller's slot for ever).
  std::chrono::seconds upload_stall{60};
};

// Sends the form, then removes the file when the payload asks for it,
// whatever the outcome of the request.
Result<Json> post_backend_form_data(const BackendFormRequest& request);

Outcome post_backend_form_data_command(CommandContext& ctx);

}  // namespace tessaline::backend
