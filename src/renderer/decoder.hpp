#pragma once
// One entry point for video frames: the frame cache, then the native
// decoder, then the ffmpeg program as fallback (or alone, when asked).
#include <cstdint>
#include <memory>
#include <string>

#include "renderer/render_state.hpp"
#include "renderer/rgba_image.hpp"

namespace tessaline {

struct CachedFrame {
  renderer::RgbaImage image;
};

}  // namespace tessaline

namespace tessaline::renderer {

inline constexpr const char* kInvalidFrameSize = "Invalid target frame size";

// fps as used for frame numbers: 30 when not finite, else within 1..120.
double normalize_fps(double fps);
// round(max(t, 0) * fps), saturating; NaN gives 0.
std::int64_t frame_index(double time, double fps);
// "<path>:<index>:<w>x<h>@<fps with three decimals>"
std::string frame_key(const std::string& path, std::int64_t index, std::uint32_t width, std::uint32_t height,
                      double fps);

// The frame of `path` at `time`, stretched to width x height. Frames are
// shared read-only: the cache and every caller hold the same pixels.
Result<std::shared_ptr<const CachedFrame>> decode_frame(DecoderState& state, const std::string& path, double time,
                                                        double fps, std::uint32_t width, std::uint32_t height,
                                                        bool force_cli);

std::shared_ptr<const CachedFrame> frame_cache_get(DecoderState& state, const std::string& key);
void frame_cache_put(DecoderState& state, const std::string& key, std::shared_ptr<const CachedFrame> frame);
// Empties the frame cache, then closes the decoder session.
void clear_frame_cache(DecoderState& state);

}  // namespace tessaline::renderer
