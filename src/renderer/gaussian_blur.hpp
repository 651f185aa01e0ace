#pragma once
#include <cstddef>
#include <cstdint>

#include "renderer/rgba_image.hpp"

namespace tessaline::renderer {

struct PixelWindow {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The window of `source` blurred by a Gaussian of standard deviation `sigma`
// (radius ceil(2 sigma), never wider than the picture, edges clamped), all
// four channels alike. Only the window is computed. Radii above 64 pixels
// blur a proportionally reduced picture, so the cost stays bounded. A sigma
// that is not a positive finite number leaves the pixels as they are.
RgbaImage gaussian_blur_window(const RgbaImage& source, float sigma, PixelWindow window);

// The same, written straight into `out`, whose rows lie `out_stride` bytes apart.
void gaussian_blur_into(const RgbaImage& source, float sigma, PixelWindow window, std::uint8_t* out,
                        std::size_t out_stride);

// The kernel radius used for sigma on a picture of the given size.
std::uint32_t blur_radius(float sigma, std::uint32_t width, std::uint32_t height);

}  // namespace tessaline::renderer
