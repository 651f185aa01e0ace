#pragma once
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

// The kernel radius used for sigma on a picture of the given size.
std::uint32_t blur_radius(float sigma, std::uint32_t width, std::uint32_t height);

}  // namespace tessaline::renderer
