// Each frame-rendering command once through the command tool.
#include <gtest/gtest.h>

#include "media_fixtures.hpp"
#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"

#define STBI_ONLY_JPEG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace tessaline::renderer {
namespace {

using testing::invoke_once;
using testing::invoke_session;

// A decoded picture with three bytes per pixel, row by row from the top; rgb stays empty when
// decoding fails.
struct Jpeg {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Commands answer binary data as a JSON array of byte values, which is turned back into a buffer
// for the decoder.
Jpeg decode_jpeg(const Json& bytes) {
  std::vector<std::uint8_t> data = bytes.get<std::vector<std::uint8_t>>();
  Jpeg out;
  int channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &out.width, &out.height, &channels, 3);
  if (pixels != nullptr) out.rgb.assign(pixels, pixels + out.width * out.height * 3);
  stbi_image_free(pixels);
  return out;
}

// Makes a two-second 320x180 clip and a 100x50 red image anew for each test. A failed ASSERT in
// SetUp keeps the test body from running without them.
class RenderCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    video_ = (dir_.path() / "clip.mp4").string();
    image_ = (dir_.path() / "logo.png").string();
    ASSERT_TRUE(
        testing::make_with_ffmpeg("-f lavfi -i testsrc=s=320x180:r=30:d=2 -c:v libx264 -pix_fmt yuv420p " + video_));
    ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=100x50 -frames:v 1 " + image_));
  }
  testing::TempDir dir_;
  std::string video_, image_;
};

TEST_F(RenderCommands, RenderFrameAnswersAJpegOfTheScene) {
  // The rectangle covers the left 32 of 64 columns during the first second, so at time 0.5 it must
  // hide half of the blue background.
  Json scene = {{"width", 64},
                {"height", 36},
                {"fps", 30},
                {"duration", 2},
                {"background", {{"type", "color"}, {"color", "#0000ff"}}},
                {"layers",
                 {{{"type", "rect"},
                   {"rect", {{"x", 0}, {"y", 0}, {"width", 32}, {"height", 36}}},
                   {"color", "#00ff00"},
                   {"startTime", 0},
                   {"duration", 1},
                   {"opacity", 1}}}}};
  auto result = invoke_once("render_frame", {{"scene", scene}, {"time", 0.5}});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  Jpeg jpeg = decode_jpeg(result.lines().at(0));
  ASSERT_EQ(jpeg.width, 64);
  ASSERT_EQ(jpeg.height, 36);
  // Row 18, column 8, green channel: (18 * 64 + 8) * 3 + 1 = 3481. The limit is below 255 because
  // JPEG is lossy.
  EXPECT_GT(jpeg.rgb[(18 * 64 + 8) * 3 + 1], 240);   // green left half
  EXPECT_GT(jpeg.rgb[(18 * 64 + 56) * 3 + 2], 240);  // blue right half

  // A number sent as text is refused, not converted, and the error names the argument and the
  // command.
  auto bad_time = invoke_once("render_frame", {{"scene", scene}, {"time", "0"}});
  EXPECT_EQ(
      bad_time.lines().at(0),
      (Json{{"error", "invalid args `time` for command `render_frame`: invalid type: string \"0\", expected f64"}}));
  auto no_scene = invoke_once("render_frame", {{"time", 0}});
  EXPECT_EQ(no_scene.lines().at(0),
            (Json{{"error",
                   "invalid args `scene` for command `render_frame`: command render_frame missing required "
                   "key scene"}}));
}

TEST_F(RenderCommands, DecodeProbeAndImageCommands) {
  // All nine requests go to one process, which answers one line per request in the same order, so
  // lines[i] belongs to the i-th entry.
  auto result = invoke_session({
      {{"cmd", "decode_video_frame"}, {"args", {{"filePath", video_}, {"time", 1.0}, {"width", 32}, {"height", 18}}}},
      {{"cmd", "get_video_info"}, {"args", {{"filePath", video_}}}},
      {{"cmd", "get_media_duration"}, {"args", {{"filePath", video_}}}},
      {{"cmd", "get_image_info"}, {"args", {{"filePath", image_}}}},
      {{"cmd", "generate_image_thumbnail"}, {"args", {{"filePath", image_}, {"width", 0}, {"height", 10}}}},
      {{"cmd", "clear_render_caches"}, {"args", Json::object()}},
      {{"cmd", "clear_render_caches"}, {"args", Json::object()}},
      {{"cmd", "get_image_info"}, {"args", {{"filePath", "relative.png"}}}},
      {{"cmd", "get_video_info"}, {"args", {{"filePath", dir_.path().string()}}}},
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto lines = result.lines();
  ASSERT_EQ(lines.size(), 9u) << result.out;
  // The frame arrives as raw RGBA without a header: 32 * 18 * 4 = 2304 bytes.
  EXPECT_EQ(lines[0].size(), 32u * 18 * 4);
  EXPECT_EQ(lines[1]["width"], 320);
  EXPECT_EQ(lines[1]["needsCliDecode"], false);
  EXPECT_NEAR(lines[2].get<double>(), 2.0, 0.1);
  // Comparing the text and not the parsed value also fixes the order of the members.
  EXPECT_EQ(lines[3].dump(), R"({"width":100,"height":50})");
  Jpeg thumb = decode_jpeg(lines[4]);
  // A requested width of 0 is raised to 1, while the height is used as given.
  EXPECT_EQ(thumb.width, 1);
  EXPECT_EQ(thumb.height, 10);
  EXPECT_EQ(lines[5], nullptr);
  // The second clear finds the caches just emptied and still answers null.
  EXPECT_EQ(lines[6], nullptr);
  // Bad paths give an error line without ending the session, so the request after this one is
  // still answered.
  EXPECT_EQ(lines[7], (Json{{"error", "Source path must be absolute"}}));
  EXPECT_EQ(lines[8], (Json{{"error", "Source path must point to a file"}}));
}

TEST_F(RenderCommands, ThumbnailStretchesAndKeepsStoredColours) {
  auto wide = (dir_.path() / "wide.png").string(), faded = (dir_.path() / "faded.png").string();
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=100x50 -frames:v 1 " + wide));
  // Fully transparent green: the colour under the transparency survives.
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=0x00ff0000:s=8x8,format=rgba -frames:v 1 " + faded));
  // A 2:1 image is asked for as a square, so keeping its proportions would fill only 25 of the 50
  // rows.
  auto stretched = invoke_once("generate_image_thumbnail", {{"filePath", wide}, {"width", 50}, {"height", 50}});
  Jpeg a = decode_jpeg(stretched.lines().at(0));
  EXPECT_EQ(a.width, 50);
  EXPECT_EQ(a.height, 50);
  // The index is that of the last pixel's red channel: (49 * 50 + 49) * 3 = 7497.
  EXPECT_GT(a.rgb[(49 * 50 + 49) * 3], 200);  // red to the corner: stretched, not letterboxed
  auto kept = invoke_once("generate_image_thumbnail", {{"filePath", faded}, {"width", 4}, {"height", 4}});
  Jpeg b = decode_jpeg(kept.lines().at(0));
  // High green rules out blending onto black, and low red rules out blending onto white, so the
  // alpha was dropped and the stored colour kept.
  EXPECT_GT(b.rgb[1], 200);
  EXPECT_LT(b.rgb[0], 60);
  auto png_as_jpg = (dir_.path() / "png.jpg").string();
  // PNG content under a .jpg name is refused, so renaming a file does not make it readable as the
  // other format.
  std::filesystem::copy_file(wide, png_as_jpg);
  auto refused = invoke_once("get_image_info", {{"filePath", png_as_jpg}});
  EXPECT_TRUE(refused.lines().at(0)["error"].get<std::string>().starts_with("Failed to decode image file: "));
}

}  // namespace
}  // namespace tessaline::renderer
