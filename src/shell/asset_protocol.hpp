#pragma once
// The asset protocol: local files for the interface (media, pictures), by
// absolute path, limited to a scope, with byte ranges.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/result.hpp"
#include "shell/path_scope.hpp"

namespace tessaline::shell {

inline constexpr const char* kAssetScheme = "asset";
// The longest part answered for one range request.
inline constexpr std::uint64_t kMaxRangeBytes = 8u << 20;

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// Parses a single "bytes=a-b", "bytes=a-" or "bytes=-n" against a file of
// `total` bytes; the part is cut to kMaxRangeBytes. nullopt when the header
// cannot be satisfied (the caller answers 416).
std::optional<ByteRange> parse_range(const std::string& header, std::uint64_t total);

// What to answer for one request.
struct AssetFilePlan {
  std::filesystem::path file;  // canonical
  std::uint64_t total = 0;
  std::optional<ByteRange> range;  // set for a 206 answer
  std::string content_type;
};

struct AssetRefusal {
  int status;
  std::string message;
};

// Decodes the address path ("/%2Fhome%2Fme%2Fa.mp4") to a file path, checks
// it against the scope on its canonical form and plans the answer.
Result<AssetFilePlan, AssetRefusal> plan_asset_request(const PathScope& scope, const std::string& uri_path,
                                                       const std::string* range_header);

std::string percent_decode(const std::string& text);
std::string media_type_for_file(const std::filesystem::path& path);

}  // namespace tessaline::shell
