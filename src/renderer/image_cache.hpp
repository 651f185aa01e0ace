#pragma once
// Decoded image layers kept between render calls, shared read-only.
#include <memory>
#include <string>

#include "renderer/render_state.hpp"
#include "renderer/rgba_image.hpp"

namespace tessaline {

struct CachedImage {
  renderer::RgbaImage image;
};

}  // namespace tessaline

namespace tessaline::renderer {

// The decoded picture of `path` (the text as given is the key), from the
// cache or decoded and then kept when it fits the budget. Failures read
// "Failed to load image <path>: <reason>".
Result<std::shared_ptr<const CachedImage>> load_cached_image(RendererState& state, const std::string& path);

void clear_image_cache(RendererState& state);

}  // namespace tessaline::renderer
