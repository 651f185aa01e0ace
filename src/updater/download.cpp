/*
 * Runs one GET request and returns the body as bytes in memory. The address is checked before a
 * client exists, and transport errors and replies outside 200-299 both come back as failures, so
 * bytes in hand mean a 2xx reply.
 */
#include "updater/download.hpp"

#include "lib/http_client.hpp"

namespace tessaline::updater {

Result<Bytes> fetch_https(const std::string& url, const FetchOptions& options) {
  if (!url.starts_with("https://")) return fail("only https addresses are allowed for updates: " + url);

  auto client = HttpClient::create();
  if (!client) return fail("failed to start the HTTP client");
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.follow_redirects = true;
  request.protocols = "https";
  request.ca_file = options.ca_file;
  request.connect_timeout = std::chrono::seconds(30);
  // A download that moves less than 1 KiB/s for a minute has stalled.
  request.stall_limit = HttpRequest::StallLimit{1024, std::chrono::seconds(60)};
  // Zero or less leaves the total time unset, so a large archive on a slow link is ended by the
  // stall limit alone.
  if (options.timeout_seconds > 0) request.timeout = std::chrono::seconds(options.timeout_seconds);
  request.user_agent = "tessaline-updater";
  request.on_body_start = options.on_start;
  request.on_body_chunk = options.on_chunk;

  auto response = client->send(request);
  if (!response) return fail("request failed: " + response.error().message);
  if (response->status < 200 || response->status >= 300) {
    return fail("request failed with status " + std::to_string(response->status));
  }
  return Bytes(response->body.begin(), response->body.end());
}

}  // namespace tessaline::updater
