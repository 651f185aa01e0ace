/*
 * Turns a path, time, rate and size into a shared RGBA frame. decode_frame reduces time and rate
 * to a frame number, makes a text key from it and looks in the cache held by DecoderState. On a
 * miss it decodes, wraps the pixels in an immutable CachedFrame, stores that and returns it. The
 * frame cache mutex is held only around cache access, so decoding runs outside it.
 */
#include "renderer/decoder.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <mutex>

#include "renderer/cli_decoder.hpp"
#include "renderer/native_decoder.hpp"

namespace tessaline::renderer {
namespace {

std::string three_decimals(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.3f", v);
  return buffer;
}

}  // namespace

double normalize_fps(double fps) {
  if (!std::isfinite(fps)) return 30.0;
  return std::clamp(fps, 1.0, 120.0);
}

std::int64_t frame_index(double time, double fps) {
  double product = std::round(std::max(time, 0.0) * fps);
  // A NaN time passes through std::max unchanged, because NaN < 0.0 is false, and is caught here.
  if (std::isnan(product)) return 0;
  // The constant is 2^63, one above the largest int64; casting such a double would be undefined,
  // so infinity and huge times saturate.
  if (product >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(product);
}

std::string frame_key(const std::string& path, std::int64_t index, std::uint32_t width, std::uint32_t height,
                      double fps) {
  return path + ":" + std::to_string(index) + ":" + std::to_string(width) + "x" + std::to_string(height) + "@" +
         three_decimals(fps);
}

std::shared_ptr<const CachedFrame> frame_cache_get(DecoderState& state, const std::string& key) {
  std::lock_guard lock(state.frame_cache_mutex);
  const auto* hit = state.frame_cache.get(key);
  // The shared pointer is copied under the lock, so the caller's frame survives a later clear.
  return hit == nullptr ? nullptr : *hit;
}

void frame_cache_put(DecoderState& state, const std::string& key, std::shared_ptr<const CachedFrame> frame) {
  std::uint64_t size = rgba_byte_count(frame->image.width, frame->image.height);
  if (size == 0) return;
  std::lock_guard lock(state.frame_cache_mutex);
  // A frame larger than the whole budget is not stored; decode_frame still returns it.
  if (size > state.frame_cache.byte_budget()) return;
  state.frame_cache.put(key, std::move(frame), static_cast<std::size_t>(size));
}

void clear_frame_cache(DecoderState& state) {
  {
    std::lock_guard lock(state.frame_cache_mutex);
    state.frame_cache.clear();
  }
  // Runs after the block above has released the frame cache mutex.
  close_decoder_session(state);
}

Result<std::shared_ptr<const CachedFrame>> decode_frame(DecoderState& state, const std::string& path, double time,
                                                        double fps_in, std::uint32_t width, std::uint32_t height,
                                                        bool force_cli) {
  const double fps = normalize_fps(fps_in);
  const std::int64_t index = frame_index(time, fps);
  const std::string key = frame_key(path, index, width, height, fps);
  if (auto hit = frame_cache_get(state, key)) return hit;

  const std::uint64_t expected = rgba_byte_count(width, height);
  if (expected == 0 || expected > kMaxPictureBytes) return fail(kInvalidFrameSize);

  Bytes pixels;
  if (force_cli) {
    TL_TRY(pixels, grab_frame_via_cli(path, time, width, height));
  } else {
    // The session identity holds the rate in whole thousandths: 29.97 becomes 29970.
    double millis = std::round(fps * 1000.0);
    auto fps_millis = static_cast<std::uint32_t>(std::clamp(millis, 1.0, 4294967295.0));
    auto native = decode_frame_native(state, SessionIdentity{path, width, height, fps_millis}, index);
    if (native) {
      pixels = std::move(native).value();
    } else {
      std::cerr << "[decoder] Native decode failed for " << path << " at t=" << three_decimals(time) << ": "
                << native.error() << ", trying CLI fallback" << std::endl;
      auto cli = grab_frame_via_cli(path, time, width, height);
      if (!cli) return fail("Both native and CLI decode failed. Native: " + native.error() + ". CLI: " + cli.error());
      pixels = std::move(cli).value();
    }
  }
  auto frame = std::make_shared<const CachedFrame>(CachedFrame{RgbaImage{width, height, std::move(pixels)}});
  frame_cache_put(state, key, frame);
  return frame;
}

}  // namespace tessaline::renderer
