#include "renderer/image_cache.hpp"

#include "renderer/image_decoder.hpp"

namespace tessaline::renderer {

Result<std::shared_ptr<const CachedImage>> load_cached_image(RendererState& state, const std::string& path) {
  {
    std::lock_guard lock(state.image_cache_mutex);
    if (const auto* hit = state.image_cache.get(path)) return *hit;
  }
  // Decoding happens outside the lock; two callers missing together both decode.
  auto decoded = open_image_file(path);
  if (!decoded) return fail("Failed to load image " + path + ": " + decoded.error().message);
  auto picture = std::make_shared<const CachedImage>(CachedImage{std::move(decoded).value()});
  std::uint64_t bytes = rgba_byte_count(picture->image.width, picture->image.height);
  if (bytes == 0 || bytes > kImageCacheBytes) return picture;
  std::lock_guard lock(state.image_cache_mutex);
  state.image_cache.put(path, picture, static_cast<std::size_t>(bytes));
  return picture;
}

void clear_image_cache(RendererState& state) {
  std::lock_guard lock(state.image_cache_mutex);
  state.image_cache.clear();
}

}  // namespace tessaline::renderer
