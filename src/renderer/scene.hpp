/*
 * Holds plain data with no behaviour: a scene owns one background and a list of layers, each a
 * variant over a few simple structs. The JsonRead specialisations at the end let argument readers
 * fill these structs straight from JSON, with their bodies in scene.cpp. The declaration order of
 * the fields mirrors the array form of the JSON, apart from the text layer, whose style is split
 * off.
 */
#pragma once
// What one still picture shows: canvas, background and layers, as the
// interface sends it in render_frame's "scene" argument.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/json_read.hpp"

namespace tessaline::renderer {

struct PositionDesc {
  double x = 0;
  double y = 0;
};

// The defaults leave content unscaled and unturned, but the reader requires all three values, so
// they matter only for transforms built in code.
struct TransformDesc {
  double scale = 1;
  PositionDesc position;
  double rotate = 0;
};

struct RectDesc {
  double x = 0, y = 0, width = 0, height = 0;
};

// As the first alternative, this is what a default-built BackgroundDesc holds, with an empty
// colour text.
struct ColorBackground {
  std::string color;
};
struct BlurBackground {
  // Kept in single precision; the JSON reader narrows it from a double.
  float blur_intensity = 0;
};
struct TransparentBackground {};
using BackgroundDesc = std::variant<ColorBackground, BlurBackground, TransparentBackground>;

struct VideoLayer {
  std::string media_id;
  std::string file_path;
  double duration = 0;
  double time_offset = 0;
  double trim_start = 0;
  double trim_end = 0;
  TransformDesc transform;
  double opacity = 1;
  bool force_cli_decode = false;
};

// The members it shares with VideoLayer must keep the same names, because one template fills both.
struct ImageLayer {
  std::string file_path;
  double duration = 0;
  double time_offset = 0;
  double trim_start = 0;
  double trim_end = 0;
  TransformDesc transform;
  double opacity = 1;
};

// The fields the text renderer reads.
struct TextStyle {
  std::string content;
  // Not in pixels: the text renderer multiplies it by canvas height / 90, so size 5 on a 1080-row
  // canvas becomes 60 pixels.
  double font_size = 0;
  std::string font_family;
  std::string color;
  std::string background_color;
  std::string font_weight;
  std::string font_style;
  std::optional<std::string> stroke_color;
  // Scaled like font_size. An outline is drawn only when this is above zero and stroke_color is
  // also set.
  std::optional<double> stroke_width;
};

// Timed by a start and a duration, as rectangles are, without the offset and trims of the
// file-based layers.
struct TextLayer {
  TextStyle text;
  std::string text_align;
  double start_time = 0;
  double duration = 0;
  TransformDesc transform;
  double opacity = 1;
};

struct RectLayer {
  RectDesc rect;
  std::string color;
  double radius = 0;
  double start_time = 0;
  double duration = 0;
  double opacity = 1;
};

using LayerDesc = std::variant<VideoLayer, ImageLayer, TextLayer, RectLayer>;

struct SceneDescription {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double fps = 0;
  double duration = 0;
  BackgroundDesc background;
  std::vector<LayerDesc> layers;
};

}  // namespace tessaline::renderer

namespace tessaline {

// These declarations must be visible wherever such a type is read from JSON; otherwise the
// compiler would use the general template there and not the definitions in scene.cpp.
template <>
struct JsonRead<renderer::SceneDescription> {
  static Result<renderer::SceneDescription> read(const Json& v);
};
template <>
struct JsonRead<renderer::BackgroundDesc> {
  static Result<renderer::BackgroundDesc> read(const Json& v);
};
template <>
struct JsonRead<renderer::LayerDesc> {
  static Result<renderer::LayerDesc> read(const Json& v);
};
template <>
struct JsonRead<renderer::TransformDesc> {
  static Result<renderer::TransformDesc> read(const Json& v);
};
template <>
struct JsonRead<renderer::PositionDesc> {
  static Result<renderer::PositionDesc> read(const Json& v);
};
template <>
struct JsonRead<renderer::RectDesc> {
  static Result<renderer::RectDesc> read(const Json& v);
};

}  // namespace tessaline
