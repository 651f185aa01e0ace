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

}  // namespace

std::uint32_t blur_radius(float sigma, std::uint32_t width, std::uint32_t height) {
  double r = std::ceil(2.0 * static_cast<double>(sigma));
  double limit = std::max<double>(1, std::max(width, height));
  return static_cast<std::uint32_t>(std::clamp(r, 0.0, limit));
}

RgbaImage gaussian_blur_window(const RgbaImage& source, float sigma, PixelWindow win) {
  RgbaImage out;
  out.width = win.width;
  out.height = win.height;
  out.pixels.assign(static_cast<std::size_t>(rgba_byte_count(win.width, win.height)), 0);
  if (win.width == 0 || win.height == 0 || source.width == 0 || source.height == 0) return out;
  const std::int64_t sw = source.width, sh = source.height;
  auto clamp_x = [&](std::int64_t x) { return std::clamp<std::int64_t>(x, 0, sw - 1); };
  auto clamp_y = [&](std::int64_t y) { return std::clamp<std::int64_t>(y, 0, sh - 1); };

  if (!std::isfinite(sigma) || sigma <= 0) {
    for (std::uint32_t y = 0; y < win.height; ++y) {
      for (std::uint32_t x = 0; x < win.width; ++x) {
        const std::uint8_t* s = &source.pixels[(clamp_y(win.y + y) * sw + clamp_x(win.x + x)) * 4];
        std::memcpy(&out.pixels[(static_cast<std::size_t>(y) * win.width + x) * 4], s, 4);
      }
    }
    return out;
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
    return resize_window(blurred, source.width, source.height, win.x, win.y, win.width, win.height);
  }
  const std::vector<float> kernel = gaussian_kernel(sigma, r);
  const std::size_t row_floats = static_cast<std::size_t>(win.width) * 4;
  const std::size_t rows = static_cast<std::size_t>(win.height) + 2 * r;

  // Pass 1: along rows, for every source row the window's column pass reads.
  // The kernel is symmetric: pixels at equal distance share one weight.
  std::vector<float> horizontal(rows * row_floats);
  parallel_rows(rows, kMinRowsPerThread, [&](std::size_t begin, std::size_t end) {
    std::vector<float> padded((static_cast<std::size_t>(win.width) + 2 * r) * 4);
    for (std::size_t row = begin; row < end; ++row) {
      std::int64_t sy = clamp_y(static_cast<std::int64_t>(win.y) + static_cast<std::int64_t>(row) - r);
      const std::uint8_t* src = &source.pixels[static_cast<std::size_t>(sy * sw * 4)];
      for (std::size_t i = 0; i < win.width + 2 * static_cast<std::size_t>(r); ++i) {
        std::int64_t sx = clamp_x(static_cast<std::int64_t>(win.x) + static_cast<std::int64_t>(i) - r);
        for (int c = 0; c < 4; ++c) padded[i * 4 + c] = src[sx * 4 + c];
      }
      float* dst = &horizontal[row * row_floats];
      const float* centre = &padded[static_cast<std::size_t>(r) * 4];
      const float w0 = kernel[r];
      for (std::size_t i = 0; i < row_floats; ++i) dst[i] = w0 * centre[i];
      for (std::size_t d = 1; d <= r; ++d) {
        const float w = kernel[r + d];
        const float* left = centre - d * 4;
        const float* right = centre + d * 4;
        for (std::size_t i = 0; i < row_floats; ++i) dst[i] += w * (left[i] + right[i]);
      }
    }
  });

  // Pass 2: along columns, one output row at a time.
  parallel_rows(win.height, kMinRowsPerThread, [&](std::size_t begin, std::size_t end) {
    std::vector<float> acc(row_floats);
    for (std::size_t y = begin; y < end; ++y) {
      const float* centre = &horizontal[(y + r) * row_floats];
      const float w0 = kernel[r];
      for (std::size_t i = 0; i < row_floats; ++i) acc[i] = w0 * centre[i];
      for (std::size_t d = 1; d <= r; ++d) {
        const float w = kernel[r + d];
        const float* above = centre - d * row_floats;
        const float* below = centre + d * row_floats;
        for (std::size_t i = 0; i < row_floats; ++i) acc[i] += w * (above[i] + below[i]);
      }
      std::uint8_t* dst = &out.pixels[y * row_floats];
      for (std::size_t i = 0; i < row_floats; ++i) {
        dst[i] = static_cast<std::uint8_t>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
      }
    }
  });
  return out;
}

}  // namespace tessaline::renderer
