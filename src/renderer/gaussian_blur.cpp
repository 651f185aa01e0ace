#include "renderer/gaussian_blur.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "renderer/parallel_rows.hpp"

namespace tessaline::renderer {
namespace {

// Beyond this radius the blur runs on a reduced picture.
constexpr std::uint32_t kMaxDirectRadius = 64;
constexpr std::size_t kMinRowsPerThread = 32;

std::vector<float> gaussian_kernel(float sigma, std::uint32_t radius) {
  std::vector<float> k(2 * static_cast<std::size_t>(radius) + 1);
  double sum = 0;
  for (std::size_t i = 0; i < k.size(); ++i) {
    double d = static_cast<double>(i) - radius;
    double w = std::exp(-(d * d) / (2.0 * sigma * sigma));
    k[i] = static_cast<float>(w);
    sum += w;
  }
  for (float& w : k) w = static_cast<float>(w / sum);
  return k;
}

std::int64_t clamp_to(std::int64_t v, std::int64_t size) { return std::clamp<std::int64_t>(v, 0, size - 1); }

// Output rows [begin, end) of the window: for each row, the column pass
// over the kernel's source rows (only the source columns the row pass
// reads, edges repeated), then the row pass. Both passes pair the taps at
// equal distance, since the kernel is symmetric. No picture-sized
// intermediate is kept: a row of floats per thread is enough.
void blur_rows(const RgbaImage& source, const std::vector<float>& kernel, std::uint32_t r, PixelWindow win,
               std::uint8_t* out, std::size_t out_stride, std::size_t begin, std::size_t end) {
  const std::int64_t sw = source.width, sh = source.height;
  const std::size_t padded_width = static_cast<std::size_t>(win.width) + 2 * static_cast<std::size_t>(r);
  // Source columns of padded pixel 0 and of the last one, and the part inside the picture.
  const std::int64_t first_x = static_cast<std::int64_t>(win.x) - r;
  const std::int64_t inner_begin = std::clamp<std::int64_t>(first_x, 0, sw - 1);
  const std::int64_t inner_end = std::clamp<std::int64_t>(first_x + static_cast<std::int64_t>(padded_width), 1, sw);
  const std::size_t inner_values = static_cast<std::size_t>(inner_end - inner_begin) * 4;
  std::vector<float> column(padded_width * 4);
  std::vector<float> inner(inner_values);
  const std::size_t values = static_cast<std::size_t>(win.width) * 4;
  std::vector<float> acc(values);
  const float w0 = kernel[r];
  for (std::size_t y = begin; y < end; ++y) {
    const std::int64_t cy = static_cast<std::int64_t>(win.y) + static_cast<std::int64_t>(y);
    auto row_at = [&](std::int64_t sy) { return &source.pixels[static_cast<std::size_t>(clamp_to(sy, sh) * sw * 4)]; };
    const std::uint8_t* centre = row_at(cy) + inner_begin * 4;
    for (std::size_t i = 0; i < inner_values; ++i) inner[i] = w0 * static_cast<float>(centre[i]);
    for (std::uint32_t d = 1; d <= r; ++d) {
      const float w = kernel[r + d];
      const std::uint8_t* above = row_at(cy - d) + inner_begin * 4;
      const std::uint8_t* below = row_at(cy + d) + inner_begin * 4;
      for (std::size_t i = 0; i < inner_values; ++i) {
        inner[i] += w * static_cast<float>(static_cast<int>(above[i]) + static_cast<int>(below[i]));
      }
    }
    // Place the computed columns and repeat the edge columns where the padding leaves the picture.
    for (std::size_t p = 0; p < padded_width; ++p) {
      const std::int64_t sx = clamp_to(first_x + static_cast<std::int64_t>(p), sw);
      const std::size_t at =
          static_cast<std::size_t>(std::clamp<std::int64_t>(sx, inner_begin, inner_end - 1) - inner_begin) * 4;
      std::memcpy(&column[p * 4], &inner[at], 4 * sizeof(float));
    }
    const float* middle = &column[static_cast<std::size_t>(r) * 4];
    std::uint8_t* dst = out + y * out_stride;
    for (std::size_t i = 0; i < values; ++i) acc[i] = w0 * middle[i];
    for (std::uint32_t d = 1; d <= r; ++d) {
      const float w = kernel[r + d];
      const float* left = middle - d * 4;
      const float* right = middle + d * 4;
      for (std::size_t i = 0; i < values; ++i) acc[i] += w * (left[i] + right[i]);
    }
    for (std::size_t i = 0; i < values; ++i)
      dst[i] = static_cast<std::uint8_t>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
  }
}

}  // namespace

std::uint32_t blur_radius(float sigma, std::uint32_t width, std::uint32_t height) {
  double r = std::ceil(2.0 * static_cast<double>(sigma));
  double limit = std::max<double>(1, std::max(width, height));
  return static_cast<std::uint32_t>(std::clamp(r, 0.0, limit));
}

void gaussian_blur_into(const RgbaImage& source, float sigma, PixelWindow win, std::uint8_t* out,
                        std::size_t out_stride) {
  const std::size_t row_bytes = static_cast<std::size_t>(win.width) * 4;
  if (win.width == 0 || win.height == 0) return;
  if (source.width == 0 || source.height == 0) {
    for (std::uint32_t y = 0; y < win.height; ++y) std::memset(out + y * out_stride, 0, row_bytes);
    return;
  }
  const std::int64_t sw = source.width, sh = source.height;
  if (!std::isfinite(sigma) || sigma <= 0) {
    for (std::uint32_t y = 0; y < win.height; ++y) {
      const std::uint8_t* row = &source.pixels[static_cast<std::size_t>(clamp_to(win.y + y, sh) * sw * 4)];
      for (std::uint32_t x = 0; x < win.width; ++x) {
        std::memcpy(out + y * out_stride + x * 4, row + clamp_to(win.x + x, sw) * 4, 4);
      }
    }
    return;
  }

  const std::uint32_t r = blur_radius(sigma, source.width, source.height);
  if (r > kMaxDirectRadius) {
    // A wide kernel costs its width per pixel: blur a picture reduced by f
    // with sigma / f instead, then enlarge only the window back.
    const std::uint32_t f = (r + kMaxDirectRadius - 1) / kMaxDirectRadius;
    RgbaImage small = resize_picture(source, std::max<std::uint32_t>(1, source.width / f),
                                     std::max<std::uint32_t>(1, source.height / f));
    const float small_sigma = sigma * static_cast<float>(small.width) / static_cast<float>(source.width);
    RgbaImage blurred = gaussian_blur_window(small, small_sigma, PixelWindow{0, 0, small.width, small.height});
    RgbaImage back = resize_window(blurred, source.width, source.height, win.x, win.y, win.width, win.height);
    for (std::uint32_t y = 0; y < win.height; ++y) {
      std::memcpy(out + y * out_stride, &back.pixels[y * row_bytes], row_bytes);
    }
    return;
  }
  const std::vector<float> kernel = gaussian_kernel(sigma, r);
  parallel_rows(win.height, kMinRowsPerThread, [&](std::size_t begin, std::size_t end) {
    blur_rows(source, kernel, r, win, out, out_stride, begin, end);
  });
}

RgbaImage gaussian_blur_window(const RgbaImage& source, float sigma, PixelWindow win) {
  RgbaImage out;
  out.width = win.width;
  out.height = win.height;
  out.pixels.assign(static_cast<std::size_t>(rgba_byte_count(win.width, win.height)), 0);
  gaussian_blur_into(source, sigma, win, out.pixels.data(), static_cast<std::size_t>(win.width) * 4);
  return out;
}

}  // namespace tessaline::renderer
