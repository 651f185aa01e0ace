#pragma once
// A scene at one instant as an RGBA canvas: background, then every active
// layer in order, blended with straight alpha.
#include <cstdint>
#include <utility>

#include "renderer/color.hpp"
#include "renderer/render_state.hpp"
#include "renderer/rgba_image.hpp"
#include "renderer/scene.hpp"

namespace tessaline::renderer {

// Blends `picture` onto `canvas` with its top-left corner at (left, top).
void blend_over(RgbaImage& canvas, const RgbaImage& picture, std::int64_t left, std::int64_t top, double opacity);

// Fits the picture inside the canvas, scales it by transform.scale, centres
// it moved by transform.position, and blends it. Only the part that lands on
// the canvas is resized.
void place_picture(RgbaImage& canvas, const RgbaImage& picture, const TransformDesc& transform, double opacity);

void draw_rect_layer(RgbaImage& canvas, const RectLayer& layer);

// The enlarged picture a blur background is cut from.
std::pair<std::uint32_t, std::uint32_t> blur_canvas_size(std::uint32_t width, std::uint32_t height);

bool layer_active(const LayerDesc& layer, double time);

// The whole picture of the scene at `time`; layer failures end the render.
Result<RgbaImage> compose_scene(RenderState& state, const SceneDescription& scene, double time);

}  // namespace tessaline::renderer
