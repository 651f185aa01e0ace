#pragma once
// The one picture form that passes between the decoders, the text renderer
// and the compositor: 8-bit RGBA, straight alpha, rows from the top, no padding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace tessaline::renderer {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Largest picture we allocate: the image decoders' own limit, so anything a
// user can import still fits.
inline constexpr std::uint64_t kMaxPictureBytes = 512ull * 1024 * 1024;

// width * height * 4 in 64 bits; never overflows for 32-bit sizes.
inline std::uint64_t rgba_byte_count(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint64_t>(width) * height * 4;
}

// A zeroed picture, or `message` when it would exceed kMaxPictureBytes.
Result<RgbaImage> make_picture(std::uint32_t width, std::uint32_t height, const std::string& message);

// Saturating conversions used wherever a computed size or offset becomes pixels.
std::uint32_t saturate_u32(double value);  // truncates; NaN and negatives give 0
std::int32_t saturate_i32(double value);   // truncates toward zero; NaN gives 0
double round_half_away(double value);      // std::round, named for what it promises

// Resizes `source` (triangle filter, channels filtered alike) to full_width x
// full_height, but computes only the window [x0, x0 + out_width) x
// [y0, y0 + out_height) of that result.
RgbaImage resize_window(const RgbaImage& source, std::uint32_t full_width, std::uint32_t full_height, std::uint32_t x0,
                        std::uint32_t y0, std::uint32_t out_width, std::uint32_t out_height);

// The same window written straight into `out`, whose rows lie `out_stride` bytes apart.
void resize_window_into(const RgbaImage& source, std::uint32_t full_width, std::uint32_t full_height, std::uint32_t x0,
                        std::uint32_t y0, std::uint32_t out_width, std::uint32_t out_height, std::uint8_t* out,
                        std::size_t out_stride);

// The whole resize: resize_window over the full target.
RgbaImage resize_picture(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace tessaline::renderer
