/*
 * Turns an address path and an optional range header into either a plan for an answer or a refusal
 * with a status; no file content is read here. plan_asset_request drives the rest: percent_decode
 * yields the path, the scope judges it, the disk supplies the canonical name and size, and
 * parse_range fits the wanted part to that size. Decoding has to come first, since the scope must
 * judge the real path and not its escaped spelling. The functions keep no state between calls
 * apart from a constant table of media types.
 */
#include "shell/asset_protocol.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <system_error>

namespace tessaline::shell {
namespace {

// Takes plain decimal digits only: from_chars accepts no sign or leading space for an unsigned
// value and reports overflow, and the pointer check refuses trailing text such as "12x".
std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes in one pass, so "%252F" becomes "%2F" and not "/". A '%' without two hex digits after it
// is kept as it stands, and '+' is not turned into a space.
std::string percent_decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// With total 1000, "bytes=-200" gives start 800 and length 200, and "bytes=990-2000" is cut to
// start 990 and length 10.
std::optional<ByteRange> parse_range(const std::string& header, std::uint64_t total) {
  std::string_view h = trim(header);
  if (h.rfind("bytes=", 0) != 0) return std::nullopt;
  h.remove_prefix(6);
  if (h.find(',') != std::string_view::npos) h = h.substr(0, h.find(','));  // first part only
  auto dash = h.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto first = trim(h.substr(0, dash));
  auto last = trim(h.substr(dash + 1));
  std::uint64_t start = 0, end = 0;
  if (first.empty()) {
    auto suffix = parse_u64(last);
    // An empty file has no last byte; refusing it here, and through *s >= total below, keeps total
    // - 1 from wrapping around.
    if (!suffix || *suffix == 0 || total == 0) return std::nullopt;
    // A suffix longer than the file means the whole file: the min stops the subtraction from going
    // below zero.
    start = total - std::min(*suffix, total);
    end = total - 1;
  } else {
    auto s = parse_u64(first);
    if (!s || *s >= total) return std::nullopt;
    start = *s;
    if (last.empty()) {
      end = total - 1;
    } else {
      auto e = parse_u64(last);
      if (!e || *e < start) return std::nullopt;
      end = std::min(*e, total - 1);
    }
  }
  return ByteRange{start, std::min(end - start + 1, kMaxRangeBytes)};
}

std::string media_type_for_file(const std::filesystem::path& path) {
  static const std::map<std::string, std::string> types = {
      {".mp4", "video/mp4"},        {".m4v", "video/mp4"},         {".webm", "video/webm"},
      {".mkv", "video/x-matroska"}, {".mov", "video/quicktime"},   {".avi", "video/x-msvideo"},
      {".mp3", "audio/mpeg"},       {".wav", "audio/wav"},         {".m4a", "audio/mp4"},
      {".aac", "audio/aac"},        {".ogg", "audio/ogg"},         {".opus", "audio/ogg"},
      {".flac", "audio/flac"},      {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},      {".gif", "image/gif"},         {".webp", "image/webp"},
      {".svg", "image/svg+xml"},    {".json", "application/json"}, {".txt", "text/plain"},
      {".srt", "text/plain"},       {".vtt", "text/vtt"},
  };
  std::string ext = path.extension().string();
  // The unsigned char parameter matters, as tolower is undefined for negative char values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

Result<AssetFilePlan, AssetRefusal> plan_asset_request(const PathScope& scope, const std::string& uri_path,
                                                       const std::string* range_header) {
  std::string encoded = uri_path;
  // Only one slash is dropped: "/%2Fhome%2Fa" decodes to "/home/a", while "/home/a" becomes the
  // relative "home/a" and is answered with 400.
  if (!encoded.empty() && encoded.front() == '/') encoded.erase(0, 1);
  const std::string decoded = percent_decode(encoded);
  const std::filesystem::path requested(decoded);
  // A std::string can carry a zero byte, but system calls stop at it, so the path checked and the
  // path opened could differ.
  if (decoded.empty() || !requested.is_absolute() || decoded.find('\0') != std::string::npos)
    return Unexpected<AssetRefusal>{{400, "asset protocol could not decode a file path from the address"}};
  if (!scope.allows(requested))
    return Unexpected<AssetRefusal>{{403, "asset protocol not configured to allow the path: " + decoded}};

  auto canonical = canonical_path(requested);
  std::error_code ec;
  if (!canonical || !std::filesystem::is_regular_file(*canonical, ec))
    return Unexpected<AssetRefusal>{{404, "asset protocol could not find the file: " + decoded}};
  const std::uint64_t total = std::filesystem::file_size(*canonical, ec);
  if (ec) return Unexpected<AssetRefusal>{{404, "asset protocol could not read the file: " + decoded}};

  AssetFilePlan plan{*canonical, total, std::nullopt, media_type_for_file(*canonical)};
  if (range_header != nullptr) {
    // A header that is present but does not parse gives 416, not the whole file; only a null
    // header leaves the range unset.
    plan.range = parse_range(*range_header, total);
    if (!plan.range) return Unexpected<AssetRefusal>{{416, "requested range not satisfiable"}};
  }
  return plan;
}

}  // namespace tessaline::shell
