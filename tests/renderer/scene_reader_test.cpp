/*
 * Feeds JSON scenes to read_json<SceneDescription> and checks either the typed result or the exact
 * error text. Small builders return valid layers and scenes, and the tests alter one detail at a
 * time, so a refusal has a single cause. Records are tried both as objects, with camelCase or
 * snake_case keys, and as arrays of values in a fixed order. One further test goes through Args,
 * which puts the argument and command names in front of the reader's reason.
 */
#include <gtest/gtest.h>

#include "lib/command.hpp"
#include "renderer/scene.hpp"

namespace tessaline::renderer {
namespace {

Json transform() { return {{"scale", 1}, {"position", {{"x", 0}, {"y", 0}}}, {"rotate", 0}}; }

// Leaves out the flag for CLI decoding, which lets tests check that it defaults to false.
Json video_layer() {
  return {{"type", "video"}, {"mediaId", "m"}, {"filePath", "/v.mp4"},     {"duration", 5}, {"timeOffset", 1},
          {"trimStart", 2},  {"trimEnd", 7},   {"transform", transform()}, {"opacity", 1}};
}

// A null strokeColor and an absent stroke width stand for the two ways of giving no value; both
// must read as an empty optional.
Json text_layer() {
  return {{"type", "text"},           {"content", "Hi"},      {"fontSize", 5},
          {"fontFamily", "Arial"},    {"color", "#fff"},      {"backgroundColor", ""},
          {"textAlign", "center"},    {"fontWeight", "bold"}, {"fontStyle", "normal"},
          {"strokeColor", nullptr},   {"startTime", 0},       {"duration", 1},
          {"transform", transform()}, {"opacity", 1}};
}

// Has no radius, which must read as 0.
Json rect_layer() {
  return {{"type", "rect"},     {"rect", {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}},
          {"color", "#ff0000"}, {"startTime", 0},
          {"duration", 1},      {"opacity", 1}};
}

// Callers pass the layers in braces, even a single one, and get a JSON array. Nested lists made of
// string-and-value pairs turn into objects instead, which is how the background below is written.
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
  // The old key has to go first, since a layer with both spellings is refused as a duplicate.
  snake.erase("filePath");
  snake["file_path"] = "/v.mp4";
  for (const Json& layer : {camel, snake}) {
    auto scene = read_json<SceneDescription>(scene_with({layer, text_layer(), rect_layer()}));
    ASSERT_TRUE(scene.ok()) << scene.error();
    // std::get throws when the variant holds another type, so these lines also check that the
    // layers keep their order and kind.
    const auto& video = std::get<VideoLayer>(scene->layers[0]);
    EXPECT_EQ(video.file_path, "/v.mp4");
    EXPECT_FALSE(video.force_cli_decode);
    EXPECT_EQ(video.trim_start, 2);
    const auto& text = std::get<TextLayer>(scene->layers[1]);
    EXPECT_FALSE(text.text.stroke_color.has_value());
    EXPECT_FALSE(text.text.stroke_width.has_value());
    EXPECT_EQ(std::get<RectLayer>(scene->layers[2]).radius, 0);
    // The scene gives the integer 30; a floating-point field accepts it, while the reverse is
    // refused in the next test.
    EXPECT_EQ(scene->fps, 30.0);
  }
}

TEST(SceneReader, RefusesWithTheReaderReasons) {
  // Takes the layer by value, so erasing the key changes only this copy.
  auto without = [](Json layer, const char* key) {
    layer.erase(key);
    return layer;
  };
  Json both = video_layer();
  // Both spellings name one field. The reason gives the snake_case name, as the missing-field
  // reasons do even for camelCase input.
  both["file_path"] = "/v.mp4";
  Json capital = rect_layer();
  // Tags are case-sensitive. The body is still that of a rectangle, yet the reason speaks of the
  // tag alone.
  capital["type"] = "Video";
  Json numeric = rect_layer();
  numeric["type"] = 0;
  Json fractional = scene_with(Json::array());
  // A whole number written as floating point is still refused for an integer field; nothing is
  // rounded or converted.
  fractional["width"] = 1920.0;
  Json half = scene_with(Json::array());
  half["width"] = 1920.5;
  Json negative = scene_with(Json::array());
  // An integer of the wrong range gives "invalid value", whereas a wrong kind of JSON value gives
  // "invalid type".
  negative["height"] = -1;
  Json no_layers = scene_with(Json::array());
  no_layers.erase("layers");
  Json bad_blur = scene_with(Json::array());
  // A number inside a string is not parsed, so the quoted 8 is a type error.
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
      {Json("scene"), "invalid type: string \"scene\", expected struct SceneDescription"},
      {scene_with({42}), "invalid type: integer `42`, expected internally tagged enum LayerDesc"},
  };
  for (const auto& c : cases) {
    auto scene = read_json<SceneDescription>(c.scene);
    ASSERT_FALSE(scene.ok()) << c.scene.dump();
    // The full text is compared, so a change in the wording of a reason breaks this test.
    EXPECT_EQ(scene.error(), c.reason);
  }
}

TEST(SceneReader, IgnoresUnknownKeysAndAcceptsEmptyLayers) {
  Json layer = rect_layer();
  layer["hidden"] = true;
  Json scene = scene_with({layer});
  // The colour has the wrong type on purpose: a transparent background must not look at it.
  scene["background"] = {{"type", "transparent"}, {"color", 5}};
  auto read = read_json<SceneDescription>(scene);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_TRUE(std::holds_alternative<TransparentBackground>(read->background));
  EXPECT_TRUE(read_json<SceneDescription>(scene_with(Json::array())).ok());
}

TEST(SceneReader, ArgumentMessageNamesTheKeyAndCommand) {
  // The value has to be present but of the wrong type, so that the reader's own reason appears
  // after the prefix.
  Args args("render_frame", Json{{"scene", true}});
  auto scene = args.required<SceneDescription>("scene");
  ASSERT_FALSE(scene.ok());
  EXPECT_EQ(scene.error(),
            "invalid args `scene` for command `render_frame`: invalid type: boolean `true`, expected struct "
            "SceneDescription");
}

// Records may also arrive as arrays of their values in declaration order,
// a tagged record's tag first.
TEST(SceneReader, ReadsRecordsWrittenAsArrays) {
  // Scale, then the position as x and y, then the rotation.
  const Json transform = Json::array({0.5, Json::array({10, -20}), 0});
  // After the tag come media id, path, duration 5, time offset 1, trim from 2 to 7, transform and
  // opacity.
  Json video = Json::array({"video", "m", "/v.mp4", 5, 1, 2, 7, transform, 0.8});
  Json cli_video = video;
  // The flag for CLI decoding is the last value and may be left out: the shorter array reads as
  // false, this one as true.
  cli_video.push_back(true);
  // Image layers have no media id, so the path follows the tag directly and the second 4 is the
  // trim end.
  Json image = Json::array({"image", "/i.png", 4, 0, 0, 4, transform, 1});
  Json text =
      Json::array({"text", "Hi", 5, "Arial", "#fff", "", "center", "bold", "italic", nullptr, 2, 0, 1, transform, 1});
  // Null holds the place of the radius. A value in the middle of an array cannot be dropped
  // without shifting those after it, so null stands for the default of 0.
  Json rect = Json::array({"rect", Json::array({1, 2, 30, 40}), "#ff0000", nullptr, 0, 1, 0.5});
  // Width, height, frame rate, duration, background, layers.
  Json scene =
      Json::array({64, 36, 30, 10, Json::array({"blur", 8}), Json::array({video, cli_video, image, text, rect})});

  auto read = read_json<SceneDescription>(scene);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->width, 64u);
  EXPECT_EQ(read->height, 36u);
  EXPECT_EQ(std::get<BlurBackground>(read->background).blur_intensity, 8.0f);
  ASSERT_EQ(read->layers.size(), 5u);
  const auto& v = std::get<VideoLayer>(read->layers[0]);
  EXPECT_EQ(v.file_path, "/v.mp4");
  EXPECT_EQ(v.trim_start, 2);
  EXPECT_EQ(v.trim_end, 7);
  EXPECT_EQ(v.opacity, 0.8);
  EXPECT_EQ(v.transform.scale, 0.5);
  EXPECT_EQ(v.transform.position.y, -20);
  EXPECT_FALSE(v.force_cli_decode);
  EXPECT_TRUE(std::get<VideoLayer>(read->layers[1]).force_cli_decode);
  EXPECT_EQ(std::get<ImageLayer>(read->layers[2]).trim_end, 4);
  const auto& t = std::get<TextLayer>(read->layers[3]);
  EXPECT_EQ(t.text.font_style, "italic");
  EXPECT_FALSE(t.text.stroke_color.has_value());
  EXPECT_EQ(t.text.stroke_width, 2.0);
  EXPECT_EQ(t.start_time, 0);
  const auto& r = std::get<RectLayer>(read->layers[4]);
  EXPECT_EQ(r.rect.height, 40);
  EXPECT_EQ(r.radius, 0);
  EXPECT_EQ(r.opacity, 0.5);

  // Arrays and objects mix freely; a transparent background ignores its other values.
  Json mixed = scene_with({video, rect_layer()});
  // The extra values 1 and 2 would be a wrong length for a colour background, but a transparent
  // one does not count them.
  mixed["background"] = Json::array({"transparent", 1, 2});
  auto mixed_read = read_json<SceneDescription>(mixed);
  ASSERT_TRUE(mixed_read.ok()) << mixed_read.error();
  EXPECT_TRUE(std::holds_alternative<TransparentBackground>(mixed_read->background));
  EXPECT_EQ(std::get<VideoLayer>(mixed_read->layers[0]).media_id, "m");
}

TEST(SceneReader, RefusesArraysOfTheWrongLength) {
  // One value too many: eleven entries less the tag make 10, and a video layer takes at most 9,
  // the optional flag included.
  Json long_video =
      Json::array({"video", "m", "/v.mp4", 5, 1, 2, 7, Json::array({1, Json::array({0, 0}), 0}), 1, false, "extra"});
  Json short_scene = scene_with(Json::array());
  short_scene["background"] = Json::array({"color"});
  // Lengths leave out the tag, so the rectangle with three entries is reported as length 2 and the
  // bare colour tag as length 0. Values are read in order and the first problem wins: the scene
  // holding just 1920.5 is refused for its type, not for being too short.
  struct Case {
    Json scene;
    std::string reason;
  } cases[] = {
      {scene_with({Json::array({"rect", Json::array({0, 0, 1, 1}), "#fff"})}),
       "invalid length 2, expected struct variant LayerDesc::Rect with 6 elements"},
      {scene_with({long_video}), "invalid length 10, expected struct variant LayerDesc::Video with 9 elements"},
      {scene_with({Json::array()}), "missing field `type`"},
      {scene_with({Json::array({0})}), "invalid type: integer `0`, expected variant identifier"},
      {scene_with({Json::array({"Video"})}),
       "unknown variant `Video`, expected one of `video`, `image`, `text`, `rect`"},
      {short_scene, "invalid length 0, expected struct variant BackgroundDesc::Color with 1 elements"},
      {Json::array({1920, 1080, 30}), "invalid length 3, expected struct SceneDescription with 6 elements"},
      {Json::array({1920.5}), "invalid type: floating point `1920.5`, expected u32"},
  };
  for (const auto& c : cases) {
    auto scene = read_json<SceneDescription>(c.scene);
    ASSERT_FALSE(scene.ok()) << c.scene.dump();
    EXPECT_EQ(scene.error(), c.reason);
  }
}

}  // namespace
}  // namespace tessaline::renderer
