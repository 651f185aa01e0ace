#pragma once
// One HTTP exchange over libcurl: the program's only HTTP client, with
// libcurl's global set-up done once for the whole process. Every call builds
// its own easy handle, so no connection, cookie or token outlives the
// request. TLS peers are always verified. No exception crosses libcurl.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.hpp"

namespace tessaline {

struct HttpRequest {
  std::string method;  // sent as written
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // Limit for the whole exchange; absent means none. Zero fails at once.
  std::optional<std::chrono::milliseconds> timeout;
  bool follow_redirects = false;
  // Stop after the head of a reply whose status is outside 200-299.
  bool skip_body_unless_success = false;
  // Schemes allowed for the address and for redirects.
  std::string protocols = "http,https";
  // Trust this bundle instead of the system's.
  std::optional<std::string> ca_file;
  std::optional<std::chrono::seconds> connect_timeout;
  // The transfer fails when it moves fewer than `bytes_per_second` for
  // `period`: a stalled peer, not a slow one.
  struct StallLimit {
    long bytes_per_second;
    std::chrono::seconds period;
  };
  std::optional<StallLimit> stall_limit;
  std::optional<std::string> user_agent;
  // The body, whatever the status, may not exceed this many bytes: an
  // announced length over it ends the exchange before the body, a body that
  // grows past it ends it at once (HttpError::body_too_large).
  std::optional<std::size_t> max_body_bytes;
  // Progress of a 2xx body: its announced length once, then each chunk.
  std::function<void(std::optional<std::uint64_t> content_length)> on_body_start;
  std::function<void(std::size_t chunk_length)> on_body_chunk;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Send: no reply head arrived (connection, TLS, time limit, bad address or
// header). Read: the head arrived and the body could not be read whole.
enum class HttpStage { Send, Read };

struct HttpError {
  HttpStage stage;
  std::string message;
  bool body_too_large = false;
};

class HttpClient {
 public:
  // Fails only when libcurl cannot give a handle.
  static Result<HttpClient> create();

  Result<HttpResponse, HttpError> send(const HttpRequest& request);

  // The handle serves one request and is dropped with the client.
 private:
  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  using Handle = std::unique_ptr<CURL, Cleanup>;
  explicit HttpClient(Handle handle) : handle_(std::move(handle)) {}
  Handle handle_;
};

}  // namespace tessaline
