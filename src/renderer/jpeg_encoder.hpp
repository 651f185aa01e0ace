#pragma once
#include "lib/json_read.hpp"
#include "lib/result.hpp"
#include "renderer/rgba_image.hpp"

namespace tessaline::renderer {

// The picture's red, green and blue as a JPEG file; alpha is dropped, not
// blended. Failures read "JPEG encode failed: " and the encoder's reason.
Result<Bytes> encode_jpeg(const RgbaImage& image, int quality);

}  // namespace tessaline::renderer
