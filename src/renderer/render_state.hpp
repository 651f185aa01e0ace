#pragma once
// What the renderer keeps between calls for the life of the process: the
// frame cache and the open decoder session, and the image cache, with their
// budgets. Registered beside the renderer's commands.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "lib/lru_cache.hpp"

namespace tessaline {

struct CachedFrame;          // renderer/decoder.hpp
struct CachedImage;          // renderer/image_cache.hpp
class NativeDecoderSession;  // renderer/native_decoder.cpp

}  // namespace tessaline

namespace tessaline::renderer {

inline constexpr std::size_t kFrameCacheEntries = 4096;
inline constexpr std::size_t kFrameCacheBytes = 1073741824;
inline constexpr std::size_t kImageCacheEntries = 64;
inline constexpr std::size_t kImageCacheBytes = 134217728;

// Entries are stored with their byte size (LruCache::put with a byte count).
using FrameCache = LruCache<std::string, std::shared_ptr<const CachedFrame>>;
using ImageCache = LruCache<std::string, std::shared_ptr<const CachedImage>>;

struct DecoderState {
  DecoderState();
  std::mutex frame_cache_mutex;
  FrameCache frame_cache;
  std::mutex session_mutex;
  std::shared_ptr<NativeDecoderSession> session;  // empty until first native decode
};

struct RendererState {
  explicit RendererState(std::shared_ptr<DecoderState> decoder);
  std::shared_ptr<DecoderState> decoder;
  std::mutex image_cache_mutex;
  ImageCache image_cache;
};

// The whole of it: what render_frame composes with.
struct RenderState {
  RenderState();
  std::shared_ptr<DecoderState> decoder;
  std::shared_ptr<RendererState> renderer;
};

}  // namespace tessaline::renderer
