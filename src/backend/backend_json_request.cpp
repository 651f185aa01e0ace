/*
 * Sends one JSON request to the backend and turns the outcome into a JSON value or an error text.
 * The command reads its arguments first and hands the finished request to a blocking job; there
 * the address is joined, the method checked, the request sent and the reply sorted by status. A
 * failed transfer, a status outside 2xx and a 2xx body that is not JSON each get their own
 * message.
 */
#include "backend/backend_json_request.hpp"

#include <glib.h>

#include <chrono>
#include <limits>
#include <memory>

#include "backend/backend_error_message.hpp"
#include "backend/backend_url.hpp"
#include "lib/http_client.hpp"
#include "lib/json_text.hpp"

namespace tessaline::backend {
namespace {

std::string upper_case(const std::string& text) {
  // GLib allocates the result, so g_free must release it; "post" becomes "POST" and passes the
  // method check.
  std::unique_ptr<gchar, decltype(&g_free)> upper(g_utf8_strup(text.c_str(), static_cast<gssize>(text.size())), g_free);
  return upper ? std::string(upper.get()) : text;
}

std::chrono::milliseconds seconds_limit(std::uint64_t seconds) {
  // The cap, 9223372036854775 s, keeps the multiplication by 1000 within 64 bits; 90 gives 90000
  // ms.
  constexpr std::uint64_t max_seconds = std::numeric_limits<std::int64_t>::max() / 1000;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, max_seconds)) * 1000);
}

}  // namespace

Result<Json> backend_json_request(const BackendJsonRequest& request) {
  // A path without a leading '/' ends the call before anything is sent.
  TL_TRY(std::string url, backend_url(request.base_url, request.path));
  auto client = HttpClient::create();
  if (!client) return fail("Failed to build HTTP client: " + client.error());
  std::string method = upper_case(request.method);
  if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE") {
    return fail("Unsupported HTTP method: " + method);
  }

  HttpRequest http;
  http.method = method;
  http.url = std::move(url);
  http.timeout = seconds_limit(request.timeout_seconds.value_or(kDefaultTimeoutSeconds));
  if (request.auth_token) http.headers.emplace_back("Authorization", "Bearer " + *request.auth_token);
  if (request.body) {
    http.headers.emplace_back("Content-Type", "application/json");
    http.body = request.body->dump();
  }

  // A reply over this limit comes back as a failed send, which backend_transfer_error words as too
  // large.
  http.max_body_bytes = kBackendReplyLimit;
  auto response = client->send(http);
  if (!response) return fail(backend_transfer_error(response.error()));
  if (response->status >= 200 && response->status <= 299) {
    // A success with an empty body fails here, since empty text is not JSON.
    auto value = parse_json_text(response->body);
    if (!value) return fail("Failed to parse backend response JSON: " + value.error());
    return std::move(value).value();
  }
  return fail(backend_error_message(response->body, static_cast<std::uint16_t>(response->status)));
}

Outcome backend_json_request_command(CommandContext& ctx) {
  const Args& args = ctx.args();
  BackendJsonRequest request;
  TL_TRY(request.base_url, args.required<std::string>("baseUrl"));
  TL_TRY(request.path, args.required<std::string>("path"));
  TL_TRY(request.method, args.required<std::string>("method"));
  TL_TRY(request.body, args.optional<Json>("body"));
  TL_TRY(request.auth_token, args.optional<std::string>("authToken"));
  TL_TRY(request.timeout_seconds, args.optional<std::uint64_t>("timeoutSeconds"));
  // The network wait runs on the blocking pool, so a server that stops
  // answering holds no command worker.
  return ctx.run_blocking_job("Backend request",
                              [request = std::move(request)] { return reply_from(backend_json_request(request)); });
}

}  // namespace tessaline::backend
