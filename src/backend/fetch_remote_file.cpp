#include "backend/fetch_remote_file.hpp"

#include "lib/http_client.hpp"

namespace tessaline::backend {

HttpRequest remote_file_request(const std::string& url) {
  // Files such as voice samples may sit behind a redirect; redirects stay on
  // http(s) and carry no credential (none is sent).
  HttpRequest http;
  http.method = "GET";
  http.url = url;
  http.follow_redirects = true;
  http.skip_body_unless_success = true;
  // Less than one byte a second over the period: nothing moved at all.
  http.stall_limit = HttpRequest::StallLimit{1, kRemoteFileStallLimit};
  return http;
}

Result<Bytes> fetch_remote_file_bytes(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return fail("Only http(s) URLs are supported");
  auto client = HttpClient::create();
  if (!client) return fail("Remote file request failed: " + client.error());

  auto response = client->send(remote_file_request(url));
  if (!response) {
    const auto& err = response.error();
    return fail((err.stage == HttpStage::Send ? "Remote file request failed: " : "Failed reading remote file bytes: ") +
                err.message);
  }
  if (response->status < 200 || response->status > 299) {
    return fail("Remote file request failed with status " + std::to_string(response->status));
  }
  return Bytes(response->body.begin(), response->body.end());
}

Outcome fetch_remote_file_bytes_command(CommandContext& ctx) {
  TL_TRY(std::string url, ctx.args().required<std::string>("url"));
  return ctx.run_blocking_job("Remote file fetch", [url = std::move(url)]() -> Reply {
    auto bytes = fetch_remote_file_bytes(url);
    if (!bytes) return Reply::error(std::move(bytes).error());
    return Reply::byte_array(*bytes);
  });
}

}  // namespace tessaline::backend
