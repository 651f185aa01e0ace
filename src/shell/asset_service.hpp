#pragma once
// Answers the main window's requests from the embedded asset table.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/embedded_assets.hpp"
#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::shell {

struct ServedAsset {
  std::string path;  // the table entry that answered
  std::string content_type;
  Bytes body;
};

class AssetService {
 public:
  explicit AssetService(std::span<const config::EmbeddedAsset> table) : table_(table) {}

  // The entry for `path`, trying path, path + ".html", path + "/index.html",
  // then "/index.html"; null only if the table has no root page.
  const config::EmbeddedAsset* lookup(std::string_view path) const;

  // Looks up and decodes; an error when nothing matches or the data is damaged.
  Result<ServedAsset> serve(std::string_view path) const;

 private:
  const config::EmbeddedAsset* find_exact(std::string_view path) const;
  std::span<const config::EmbeddedAsset> table_;
};

Result<Bytes> brotli_decode(const std::uint8_t* data, std::size_t size, std::size_t original_size);

// From the file's leading bytes, else its extension.
std::string content_type_for(std::string_view path, const Bytes& body);

}  // namespace tessaline::shell
