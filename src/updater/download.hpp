#pragma once
// HTTPS-only fetches for the update feed and the update archive.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::updater {

struct FetchOptions {
  std::optional<std::string> ca_file;  // trust this bundle instead of the system's
  long timeout_seconds = 0;            // 0: no overall limit (downloads stall out instead)
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::size_t chunk_length)> on_chunk;
};

// GET url; only "https://" addresses (and redirects to them) are followed.
// Any reply but 2xx is an error.
Result<Bytes> fetch_https(const std::string& url, const FetchOptions& options);

}  // namespace tessaline::updater
