#include "updater/download.hpp"

#include <curl/curl.h>

#include <memory>

namespace tessaline::updater {
namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct Transfer {
  const FetchOptions* options;
  CURL* handle;
  Bytes body;
  bool started = false;
};

void start_once(Transfer& t) {
  if (t.started) return;
  t.started = true;
  if (!t.options->on_start) return;
  curl_off_t length = -1;
  std::optional<std::uint64_t> content_length;
  if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    content_length = static_cast<std::uint64_t>(length);
  t.options->on_start(content_length);
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  size_t n = size * count;
  t.body.insert(t.body.end(), data, data + n);
  if (status >= 200 && status < 300) {
    start_once(t);
    if (t.options->on_chunk) t.options->on_chunk(n);
  }
  return n;
}

}  // namespace

Result<Bytes> fetch_https(const std::string& url, const FetchOptions& options) {
  static CurlGlobal global;
  if (!url.starts_with("https://")) return fail("only https addresses are allowed for updates: " + url);

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("failed to start the HTTP client");
  Transfer t{&options, curl.get(), {}, false};
  char error[CURL_ERROR_SIZE] = {0};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  // A download that moves less than 1 KiB/s for a minute has stalled.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  if (options.timeout_seconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, options.timeout_seconds);
  if (options.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file->c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, "tessaline-updater");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) return fail(std::string("request failed: ") + (error[0] ? error : curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return fail("request failed with status " + std::to_string(status));
  start_once(t);  // an empty body still counts as started
  return std::move(t.body);
}

}  // namespace tessaline::updater
