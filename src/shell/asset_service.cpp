/*
 * Finds an entry in a table of compressed assets, unpacks it and labels it with a media type.
 * serve runs the steps in order: lookup picks the entry, brotli_decode restores its bytes, and
 * content_type_for inspects those bytes, so it can only run after decoding. Nothing is cached, so
 * each call decodes again. The service holds a view of the table, which must outlive it.
 */
#include "shell/asset_service.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace tessaline::shell {
namespace {

bool starts_with(const Bytes& body, std::string_view magic) {
  return body.size() >= magic.size() && std::memcmp(body.data(), magic.data(), magic.size()) == 0;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Skips a UTF-8 byte order mark and white space, then compares without regard to case. Fifteen
// bytes are enough, as the longer marker has 14.
bool looks_like_html(const Bytes& body) {
  std::size_t i = 0;
  if (starts_with(body, "\xEF\xBB\xBF")) i = 3;
  while (i < body.size() && std::isspace(body[i])) ++i;
  std::string head = lower(
      std::string_view(reinterpret_cast<const char*>(body.data()) + i, std::min<std::size_t>(body.size() - i, 15)));
  return head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0;
}

}  // namespace

Result<Bytes> brotli_decode(const std::uint8_t* data, std::size_t size, std::size_t original_size) {
  Bytes out(original_size);
  std::size_t decoded = original_size;
  // decoded goes in as the buffer's capacity and comes back as the bytes written, so an
  // original_size that is too large fails as surely as one that is too small.
  if (BrotliDecoderDecompress(size, data, &decoded, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != original_size)
    return fail("embedded asset does not decode");
  return out;
}

std::string content_type_for(std::string_view path, const Bytes& body) {
  if (starts_with(body, "\x89PNG\r\n\x1a\n")) return "image/png";
  // The explicit length is needed: built from the pointer alone, the view would end at the leading
  // zero byte, be empty and match every body.
  if (starts_with(body, std::string_view("\0\0\1\0", 4))) return "image/vnd.microsoft.icon";
  if (starts_with(body, "ID3") || (body.size() > 1 && body[0] == 0xFF && (body[1] & 0xE0) == 0xE0)) return "audio/mpeg";
  if (looks_like_html(body)) return "text/html";
  auto dot = path.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : lower(path.substr(dot + 1));
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "json") return "application/json";
  if (ext == "woff2") return "font/woff2";
  return "application/octet-stream";
}

const config::EmbeddedAsset* AssetService::find_exact(std::string_view path) const {
  for (const auto& asset : table_)
    if (path == asset.path) return &asset;
  return nullptr;
}

// Because the root page comes last, a missing "/app.js" is answered with "/index.html" and not
// with an error.
const config::EmbeddedAsset* AssetService::lookup(std::string_view path) const {
  std::string p(path);
  for (const std::string& candidate : {p, p + ".html", p + "/index.html", std::string("/index.html")})
    if (const auto* asset = find_exact(candidate)) return asset;
  return nullptr;
}

Result<ServedAsset> AssetService::serve(std::string_view path) const {
  const config::EmbeddedAsset* asset = lookup(path);
  if (asset == nullptr) return fail("no embedded asset for " + std::string(path));
  TL_TRY(Bytes body, brotli_decode(asset->data, asset->size, asset->original_size));
  // Braced initializers run left to right, so the type is worked out before body is moved away. It
  // uses the entry's path, not the requested one.
  ServedAsset out{asset->path, content_type_for(asset->path, body), std::move(body)};
  return out;
}

}  // namespace tessaline::shell
