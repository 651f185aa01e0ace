#pragma once
// One HTTP exchange over libcurl. Every call builds its own easy handle, so
// no connection, cookie or token outlives the request. TLS peers are always
// verified against the system trust store.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::backend {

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

}  // namespace tessaline::backend
