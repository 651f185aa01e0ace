#pragma once
// One line of a text layer as a small RGBA picture: box, outline, fill.
#include <cstdint>
#include <string_view>

#include "lib/result.hpp"
#include "renderer/color.hpp"
#include "renderer/rgba_image.hpp"
#include "renderer/scene.hpp"

namespace tessaline::renderer {

// Sized from the canvas height: one unit is height / 90. A picture that
// would exceed the 512 MiB picture limit fails with a message.
Result<RgbaImage> render_text_element(const TextStyle& text, std::uint32_t canvas_height);

}  // namespace tessaline::renderer
