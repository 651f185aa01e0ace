// Whole scenes through the compositor and the JPEG encoder, decoded again
// and compared with reference pictures.
#include <gtest/gtest.h>

#include "media_fixtures.hpp"
#include "reference_pictures.hpp"
#include "renderer/compositor.hpp"
#include "renderer/jpeg_encoder.hpp"
#include "renderer/render_state.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::renderer {
namespace {

// Takes the frame through JPEG and back, so the references include the loss of quality 85.
// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value; an empty picture then fails the size check of the comparison.
RgbaImage render_jpeg(RenderState& state, const SceneDescription& scene, double time) {
  auto canvas = compose_scene(state, scene, time);
  EXPECT_TRUE(canvas.ok());
  if (!canvas.ok()) return {};
  auto jpeg = encode_jpeg(*canvas, 85);
  EXPECT_TRUE(jpeg.ok());
  auto decoded = decode_image_bytes("frame.jpg", std::string(jpeg->begin(), jpeg->end()));
  EXPECT_TRUE(decoded.ok());
  return decoded.ok() ? std::move(decoded).value() : RgbaImage{};
}

TEST(ReferenceScenes, LayersOverColourAndBlur) {
  testing::TempDir dir;
  auto image = (dir.path() / "pattern.png").string();
  auto clip = (dir.path() / "clip.mp4").string();
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i testsrc=s=64x32 -frames:v 1 " + image));
  // Quantiser 0 with 4:4:4 colour keeps H.264 from adding loss or colour subsampling of its own.
  ASSERT_TRUE(
      testing::make_with_ffmpeg("-f lavfi -i testsrc=s=64x36:r=30:d=1 -c:v libx264 -qp 0 -pix_fmt yuv444p " + clip));
  SceneDescription scene;
  scene.width = 160;
  scene.height = 90;
  scene.fps = 30;
  scene.background = ColorBackground{"#203040"};
  ImageLayer picture;
  picture.file_path = image;
  picture.duration = 5;
  picture.opacity = 1;
  picture.transform.scale = 0.5;
  picture.transform.position = {-30, -15};
  TextLayer text;
  // The values are matched by position, so they must follow the declaration order of the style's
  // fields. The empty string is the background colour, which means no box.
  text.text = {"Ab", 20, "DejaVu Sans", "#ffffff", "", "bold", "normal", "#000000", 1.0};
  text.duration = 5;
  text.transform.position = {20, 20};
  text.opacity = 1;
  RectLayer rect;
  rect.rect = {100, 10, 50, 30};
  rect.color = "rgba(255, 0, 0, 0.5)";
  rect.duration = 5;
  rect.opacity = 1;
  // The rectangle is half transparent, so whatever lies beneath it shows in the result.
  scene.layers = {picture, text, rect};
  RenderState state;
  testing::expect_matches_reference(render_jpeg(state, scene, 1.0), "layers");

  // The copy keeps size and frame rate; background and layers are replaced. The same RenderState
  // serves both scenes.
  SceneDescription blurred = scene;
  blurred.background = BlurBackground{4.0f};
  VideoLayer video;
  video.file_path = clip;
  video.duration = 1;
  video.opacity = 1;
  video.transform.scale = 0.5;
  blurred.layers = {video};
  // Half a second falls inside the one-second clip, at frame 15 of 30.
  testing::expect_matches_reference(render_jpeg(state, blurred, 0.5), "blur_video");
}

}  // namespace
}  // namespace tessaline::renderer
