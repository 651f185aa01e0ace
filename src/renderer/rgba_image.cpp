/*
 * Allocates and resizes RGBA pictures and turns computed doubles into pixel numbers without
 * overflow. The resize calls narrow down to resize_window_into: resize_picture asks for the full
 * target, resize_window allocates the output and handles the trivial cases, and the last one
 * filters bands of rows side by side. Only make_picture enforces the size limit, so callers of the
 * resize functions must bound the output first.
 */
#include "renderer/rgba_image.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
// Both filter macros have to be defined before the include, since the implementation compiled here
// takes its defaults from them.
#define STBIR_DEFAULT_FILTER_UPSAMPLE STBIR_FILTER_TRIANGLE
#define STBIR_DEFAULT_FILTER_DOWNSAMPLE STBIR_FILTER_TRIANGLE
#include <stb/stb_image_resize.h>

#include "renderer/parallel_rows.hpp"

namespace tessaline::renderer {
namespace {

// Below this many output rows per band, starting a thread costs more than it saves.
constexpr std::size_t kMinBandRows = 64;

}  // namespace

Result<RgbaImage> make_picture(std::uint32_t width, std::uint32_t height, const std::string& message) {
  std::uint64_t bytes = rgba_byte_count(width, height);
  // The size is compared in 64 bits before anything is allocated, so an absurd request costs no
  // memory. A zero side is accepted and gives an empty picture.
  if (bytes > kMaxPictureBytes) return fail(message);
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(bytes), 0);
  return image;
}

// Converting an out-of-range or NaN double to an integer is undefined behaviour, so those cases
// are settled before the cast: 3.9 gives 3, -2 gives 0 and 5e9 gives 4294967295.
std::uint32_t saturate_u32(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// The same guard for signed values: -3.9 gives -3, and anything beyond either end stops at that
// end.
std::int32_t saturate_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double value) { return std::round(value); }

RgbaImage resize_window(const RgbaImage& source, std::uint32_t full_width, std::uint32_t full_height, std::uint32_t x0,
                        std::uint32_t y0, std::uint32_t out_width, std::uint32_t out_height) {
  RgbaImage out;
  out.width = out_width;
  out.height = out_height;
  out.pixels.assign(static_cast<std::size_t>(rgba_byte_count(out_width, out_height)), 0);
  // An empty source leaves the output at its requested size, all transparent.
  if (out_width == 0 || out_height == 0 || source.width == 0 || source.height == 0) return out;
  // When the window is the whole picture at its own size, the bytes are copied, which avoids the
  // filter's cost and keeps them exact.
  if (full_width == source.width && full_height == source.height && x0 == 0 && y0 == 0 && out_width == source.width &&
      out_height == source.height) {
    out.pixels = source.pixels;
    return out;
  }
  resize_window_into(source, full_width, full_height, x0, y0, out_width, out_height, out.pixels.data(),
                     static_cast<std::size_t>(out_width) * 4);
  return out;
}

void resize_window_into(const RgbaImage& source, std::uint32_t full_width, std::uint32_t full_height, std::uint32_t x0,
                        std::uint32_t y0, std::uint32_t out_width, std::uint32_t out_height, std::uint8_t* out,
                        std::size_t out_stride) {
  if (out_width == 0 || out_height == 0 || source.width == 0 || source.height == 0) return;
  // Offsets are in target pixels: output pixel i samples the source at (i + 0.5 + x0) / scale.
  // Each output row depends only on its own position, so bands of rows resize apart.
  auto x_scale = static_cast<float>(static_cast<double>(full_width) / source.width);
  // Scale is target over source: shrinking 200 rows to 100 gives 0.5, and target row 10 then
  // samples the source at 10.5 / 0.5 = 21.
  auto y_scale = static_cast<float>(static_cast<double>(full_height) / source.height);
  parallel_rows(out_height, kMinBandRows, [&](std::size_t begin, std::size_t end) {
    // A band starts at output row begin, so both the write pointer and the vertical offset move by
    // it. With y0 = 10 and begin = 64, the band writes from row 64 and samples from target row 74.
    // Dropping either shift would repeat or misplace rows at the band joins.
    stbir_resize_subpixel(source.pixels.data(), static_cast<int>(source.width), static_cast<int>(source.height),
                          static_cast<int>(source.width) * 4, out + begin * out_stride, static_cast<int>(out_width),
                          static_cast<int>(end - begin), static_cast<int>(out_stride), STBIR_TYPE_UINT8, 4,
                          STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                          STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr, x_scale, y_scale,
                          static_cast<float>(x0), static_cast<float>(y0 + begin));
  });
}

RgbaImage resize_picture(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
  return resize_window(source, width, height, 0, 0, width, height);
}

}  // namespace tessaline::renderer
