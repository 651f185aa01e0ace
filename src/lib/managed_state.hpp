#pragma once
// The three states the host keeps for the life of the process.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/lru_cache.hpp"
#include "lib/poison_lock.hpp"
#include "lib/result.hpp"

namespace tessaline {

inline constexpr const char* kUserStateLockFailed = "Failed to acquire user state lock";
inline constexpr const char* kNoUserMessage = "No user is currently authenticated. Please log in.";

// The signed-in user's id.
struct UserState {
  PoisonableLock<std::optional<std::string>> user_id;
};

// A copy of the signed-in user's id; the lock is released before returning.
Result<std::string> require_current_user(UserState& state);

// The player slot: at most one player. The player type belongs to the playback code.
namespace mpv {
class MpvPlayer;
}
struct MpvState {
  std::mutex mutex;
  std::shared_ptr<mpv::MpvPlayer> player;
};

// Render caches. What they hold is the frame renderer's business; the
// shapes and budgets are fixed here so the host can build them at start.
struct CachedFrame;
struct CachedImage;
class NativeDecoderSession;

inline constexpr std::size_t kFrameCacheEntries = 4096;
inline constexpr std::size_t kFrameCacheBytes = 1073741824;
inline constexpr std::size_t kImageCacheEntries = 64;
inline constexpr std::size_t kImageCacheBytes = 134217728;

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

struct AppState {
  AppState();
  std::shared_ptr<DecoderState> decoder;
  std::shared_ptr<RendererState> renderer;
};

}  // namespace tessaline
