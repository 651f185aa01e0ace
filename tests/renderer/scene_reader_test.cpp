#include <gtest/gtest.h>

#include "lib/command.hpp"
#include "renderer/scene.hpp"

namespace tessaline::renderer {
namespace {

Json transform() { return {{"scale", 1}, {"position", {{"x", 0}, {"y", 0}}}, {"rotate", 0}}; }

Json video_layer() {
  return {{"type", "video"}, {"mediaId", "m"}, {"filePath", "/v.mp4"},     {"duration", 5}, {"timeOffset", 1},
          {"trimStart", 2},  {"trimEnd", 7},   {"transform", transform()}, {"opacity", 1}};
}

Json text_layer() {
  return {{"type", "text"},           {"content", "Hi"},      {"fontSize", 5},
          {"fontFamily", "Arial"},    {"color", "#fff"},      {"backgroundColor", ""},
          {"textAlign", "center"},    {"fontWeight", "bold"}, {"fontStyle", "normal"},
          {"strokeColor", nullptr},   {"startTime", 0},       {"duration", 1},
          {"transform", transform()}, {"opacity", 1}};
}

Json rect_layer() {
  return {{"type", "rect"},     {"rect", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}},
          {"color", "#ff0000"}, {"startTime", 0},
          {"duration", 1},      {"opacity", 1}};
}

Json scene_with(Json layers) {
  return {{"width", 1920},
          {"height", 1080},
          {"fps", 30},
          {"duration", 10},
          {"background", {{"type", "color"}, {"color", "#000000"}}},
          {"layers", std::move(layers)}};
}

TEST(SceneReader, ReadsCamelAndSnakeSpellingsAlike) {
  Json camel = video_layer();
  Json snake = camel;
  snake.erase("filePath");
  snake["file_path"] = "/v.mp4";
  for (const Json& layer : {camel, snake}) {
    auto scene = read_json<SceneDescription>(scene_with({layer, text_layer(), rect_layer()}));
    ASSERT_TRUE(scene.ok()) << scene.error();
    const auto& video = std::get<VideoLayer>(scene->layers[0]);
    EXPECT_EQ(video.file_path, "/v.mp4");
    EXPECT_FALSE(video.force_cli_decode);
    EXPECT_EQ(video.trim_start, 2);
    const auto& text = std::get<TextLayer>(scene->layers[1]);
    EXPECT_FALSE(text.text.stroke_color.has_value());
    EXPECT_FALSE(text.text.stroke_width.has_value());
    EXPECT_EQ(std::get<RectLayer>(scene->layers[2]).radius, 0);
    EXPECT_EQ(scene->fps, 30.0);
  }
}

TEST(SceneReader, RefusesWithTheReaderReasons) {
  auto without = [](Json layer, const char* key) {
    layer.erase(key);
    return layer;
  };
  Json both = video_layer();
  both["file_path"] = "/v.mp4";
  Json capital = rect_layer();
  capital["type"] = "Video";
  Json numeric = rect_layer();
  numeric["type"] = 0;
  Json fractional = scene_with(Json::array());
  fractional["width"] = 1920.0;
  Json half = scene_with(Json::array());
  half["width"] = 1920.5;
  Json negative = scene_with(Json::array());
  negative["height"] = -1;
  Json no_layers = scene_with(Json::array());
  no_layers.erase("layers");
  Json bad_blur = scene_with(Json::array());
  bad_blur["background"] = {{"type", "blur"}, {"blurIntensity", "8"}};
  Json bad_background = scene_with(Json::array());
  bad_background["background"] = {{"type", "gradient"}};

  struct Case {
    Json scene;
    std::string reason;
  } cases[] = {
      {scene_with({both}), "duplicate field `file_path`"},
      {scene_with({without(text_layer(), "textAlign")}), "missing field `text_align`"},
      {scene_with({without(video_layer(), "mediaId")}), "missing field `media_id`"},
      {scene_with({without(rect_layer(), "type")}), "missing field `type`"},
      {scene_with({capital}), "unknown variant `Video`, expected one of `video`, `image`, `text`, `rect`"},
      {scene_with({numeric}), "invalid type: integer `0`, expected variant identifier"},
      {fractional, "invalid type: floating point `1920.0`, expected u32"},
      {half, "invalid type: floating point `1920.5`, expected u32"},
      {negative, "invalid value: integer `-1`, expected u32"},
      {no_layers, "missing field `layers`"},
      {bad_blur, "invalid type: string \"8\", expected f32"},
      {bad_background, "unknown variant `gradient`, expected one of `color`, `blur`, `transparent`"},
      {Json::array(), "invalid type: sequence, expected struct SceneDescription"},
      {scene_with({42}), "invalid type: integer `42`, expected internally tagged enum LayerDesc"},
  };
  for (const auto& c : cases) {
    auto scene = read_json<SceneDescription>(c.scene);
    ASSERT_FALSE(scene.ok()) << c.scene.dump();
    EXPECT_EQ(scene.error(), c.reason);
  }
}

TEST(SceneReader, IgnoresUnknownKeysAndAcceptsEmptyLayers) {
  Json layer = rect_layer();
  layer["hidden"] = true;
  Json scene = scene_with({layer});
  scene["background"] = {{"type", "transparent"}, {"color", 5}};
  auto read = read_json<SceneDescription>(scene);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(std::holds_alternative<TransparentBackground>(read->background));
  EXPECT_TRUE(read_json<SceneDescription>(scene_with(Json::array())).ok());
}

TEST(SceneReader, ArgumentMessageNamesTheKeyAndCommand) {
  Args args("render_frame", Json{{"scene", Json::array()}});
  auto scene = args.required<SceneDescription>("scene");
  ASSERT_FALSE(scene.ok());
  EXPECT_EQ(
      scene.error(),
      "invalid args `scene` for command `render_frame`: invalid type: sequence, expected struct SceneDescription");
}

}  // namespace
}  // namespace tessaline::renderer
