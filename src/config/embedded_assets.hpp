#pragma once
// The interface's files, compressed with Brotli and compiled in. The table
// is generated from the interface build; see frontend/scripts/embed-assets.mjs.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessaline::config {

struct EmbeddedAsset {
  const char* path;          // "/index.html"
  const std::uint8_t* data;  // Brotli stream
  std::size_t size;          // compressed size
  std::size_t original_size;
};

std::span<const EmbeddedAsset> embedded_assets();

}  // namespace tessaline::config
