#include "lib/managed_state.hpp"

namespace tessaline {

Result<std::string> require_current_user(UserState& state) {
  TL_TRY(auto guard, state.user_id.lock(kUserStateLockFailed));
  if (!guard->has_value()) return fail(kNoUserMessage);
  return **guard;
}

// The renderer gives each frame's and image's byte size when it stores it
// (LruCache::put with a byte count).
DecoderState::DecoderState() : frame_cache(kFrameCacheEntries, kFrameCacheBytes) {}

RendererState::RendererState(std::shared_ptr<DecoderState> d)
    : decoder(std::move(d)), image_cache(kImageCacheEntries, kImageCacheBytes) {}

AppState::AppState() : decoder(std::make_shared<DecoderState>()), renderer(std::make_shared<RendererState>(decoder)) {}

}  // namespace tessaline
