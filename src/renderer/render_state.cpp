/*
 * Builds the caches with their entry and byte budgets and ties both halves of the state to one
 * shared decoder.
 */
#include "renderer/render_state.hpp"

#include "renderer/decoder.hpp"
#include "renderer/image_cache.hpp"

namespace tessaline::renderer {

DecoderState::DecoderState() : frame_cache(kFrameCacheEntries, kFrameCacheBytes) {}

RendererState::RendererState(std::shared_ptr<DecoderState> d)
    : decoder(std::move(d)), image_cache(kImageCacheEntries, kImageCacheBytes) {}

// Members are built in declaration order, so decoder must stay declared before renderer, which
// receives it here.
RenderState::RenderState()
    : decoder(std::make_shared<DecoderState>()), renderer(std::make_shared<RendererState>(decoder)) {}

}  // namespace tessaline::renderer
