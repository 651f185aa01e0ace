/*
 * Composes small scenes and checks single pixels of the result, first for plain layers and then
 * for blurred video backgrounds. Scenes start from blank_scene, whose transparent background means
 * that a nonzero alpha marks something drawn; compose renders them and pixel reads the result. The
 * blur tests call the window blur directly against a brute-force sum, then compare a composed
 * scene with a full-size blur. Tests that compose make their own RenderState, so caches and
 * decoder sessions do not carry over between them.
 */
#include "renderer/compositor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "media_fixtures.hpp"
#include "renderer/decoder.hpp"
#include "renderer/gaussian_blur.hpp"
#include "renderer/image_cache.hpp"
#include "renderer/render_state.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::renderer {
namespace {

// Row y is widened to size_t before the multiplication, so the index is not computed in 32 bits.
// The pointer is valid only while the image keeps its pixels.
const std::uint8_t* pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

SceneDescription blank_scene(std::uint32_t w, std::uint32_t h) {
  SceneDescription scene;
  scene.width = w;
  scene.height = h;
  scene.fps = 30;
  scene.background = TransparentBackground{};
  return scene;
}

RectLayer rect(double x, double y, double w, double h, std::string color, double opacity = 1) {
  RectLayer r;
  r.rect = {x, y, w, h};
  r.color = std::move(color);
  r.duration = 10;
  r.opacity = opacity;
  return r;
}

RgbaImage compose(RenderState& state, const SceneDescription& scene, double time = 0) {
  auto canvas = compose_scene(state, scene, time);
  // A fatal ASSERT needs a void function, so a failure is recorded here and an empty image
  // returned. Tests that expect an error call compose_scene themselves.
  EXPECT_TRUE(canvas.ok()) << (canvas.ok() ? "" : canvas.error());
  return canvas.ok() ? std::move(canvas).value() : RgbaImage{};
}

TEST(Compositor, RectBlendsWithStraightAlpha) {
  RenderState state;
  SceneDescription scene = blank_scene(4, 4);
  scene.layers = {rect(0, 0, 4, 4, "rgba(255, 0, 0, 0.5)")};
  RgbaImage canvas = compose(state, scene);
  const std::uint8_t* p = pixel(canvas, 1, 1);
  // Half opacity over nothing gives alpha 0.5 * 255 = 127.5, stored as 128. Red stays near full
  // because the colour is straight; premultiplied it would be about 128.
  EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<std::uint8_t, 4>{254, 0, 0, 128}));
}

TEST(Compositor, RectRoundingOpacityAndColours) {
  struct Case {
    RectLayer layer;
    // Columns of row 0 with nonzero alpha. Edges are rounded: width 0.4 gives none and 0.5 gives
    // one, while x = 2.5 starts at column 3, the last of the canvas. x = -2 with width 4 is
    // clipped to columns 0 and 1.
    std::uint32_t columns_drawn;
    // Compared only on drawn columns, so it has no effect where none are expected. Opacity 1.5 is
    // clamped to 255, and -1 draws nothing.
    std::uint8_t alpha;
  } cases[] = {
      {rect(0, 0, 0.4, 2, "#00ff00"), 0, 0},
      {rect(0, 0, 0.5, 2, "#00ff00"), 1, 255},
      {rect(0, 0, 4, 2, "#00ff00", 1.5), 4, 255},
      {rect(0, 0, 4, 2, "#00ff00", -1), 0, 0},
      {rect(0, 0, 4, 2, "RED"), 0, 0},
      {rect(0, 0, 4, 2, "#00ff0000"), 0, 0},
      {rect(-2, 0, 4, 2, "#00ff00"), 2, 255},
      {rect(2.5, 0, 9, 2, "#00ff00"), 1, 255},
  };
  for (const auto& c : cases) {
    RenderState state;
    SceneDescription scene = blank_scene(4, 2);
    scene.layers = {c.layer};
    RgbaImage canvas = compose(state, scene);
    std::uint32_t drawn = 0;
    for (std::uint32_t x = 0; x < 4; ++x) {
      if (pixel(canvas, x, 0)[3] != 0) {
        ++drawn;
        EXPECT_EQ(pixel(canvas, x, 0)[3], c.alpha);
      }
    }
    EXPECT_EQ(drawn, c.columns_drawn) << c.layer.color << " w " << c.layer.rect.width;
  }
}

TEST(Compositor, ActivityEndsAtTheLayerEnd) {
  RectLayer r = rect(0, 0, 1, 1, "#fff");
  r.start_time = 2;
  r.duration = 1;
  EXPECT_TRUE(layer_active(r, 2.0));
  EXPECT_TRUE(layer_active(r, 2.999));
  // The end is exclusive, so a rectangle that starts at 3.0 does not overlap this one.
  EXPECT_FALSE(layer_active(r, 3.0));
  ImageLayer image;
  image.time_offset = 5;
  // Trimming does not delay the start, which stays at time_offset = 5: 4.9995 is 0.5 ms early and
  // accepted, 4.998 is 2 ms early and refused.
  image.trim_start = 1;
  image.duration = 2;
  EXPECT_TRUE(layer_active(image, 4.9995));  // up to 1 ms early
  EXPECT_FALSE(layer_active(image, 4.998));
  EXPECT_FALSE(layer_active(image, 7.0));
}

TEST(Compositor, BackgroundColours) {
  struct Case {
    const char* color;
    // A doubled hash reads like a single one, the three-digit form comes out as opaque black, and
    // the eight-digit form loses its alpha, so 80 gives 255.
    std::array<std::uint8_t, 4> expected;
  } cases[] = {{"#ff0000", {255, 0, 0, 255}},
               {"##ff0000", {255, 0, 0, 255}},
               {"#f00", {0, 0, 0, 255}},
               {"#ff000080", {255, 0, 0, 255}},
               {"transparent", {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    RenderState state;
    SceneDescription scene = blank_scene(2, 2);
    scene.background = ColorBackground{c.color};
    RgbaImage canvas = compose(state, scene);
    const std::uint8_t* p = pixel(canvas, 1, 1);
    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), c.expected) << c.color;
  }
}

TEST(Compositor, ImageIsFittedCentredAndCached) {
  testing::TempDir dir;
  auto path = (dir.path() / "wide.png").string();
  ASSERT_TRUE(testing::make_with_ffmpeg("-f lavfi -i color=c=blue:s=400x200 -frames:v 1 " + path));
  RenderState state;
  SceneDescription scene = blank_scene(1920, 1080);
  ImageLayer image;
  image.file_path = path;
  image.duration = 10;
  image.opacity = 1;
  scene.layers = {image, image};
  RgbaImage canvas = compose(state, scene);
  // The 400x200 picture grows by min(1920/400, 1080/200) = 4.8 to 1920x960. That leaves (1080 -
  // 960) / 2 = 60 empty rows above and below, so it covers rows 60 to 1019.
  EXPECT_EQ(pixel(canvas, 960, 59)[3], 0);
  EXPECT_EQ(pixel(canvas, 960, 60)[3], 255);
  EXPECT_GE(pixel(canvas, 0, 60)[2], 250);
  EXPECT_EQ(pixel(canvas, 1919, 1019)[3], 255);
  EXPECT_EQ(pixel(canvas, 960, 1020)[3], 0);
  {
    std::lock_guard lock(state.renderer->image_cache_mutex);
    // Two layers name the same file but share one entry, charged for the 320000 decoded bytes and
    // not for the enlarged picture.
    EXPECT_EQ(state.renderer->image_cache.size(), 1u);
    EXPECT_EQ(state.renderer->image_cache.bytes_used(), 400u * 200 * 4);
  }
  // Scaled far beyond the canvas and moved: only the visible part is computed.
  std::get<ImageLayer>(scene.layers[0]).transform.scale = 1000;
  // At this scale the whole picture would be 1920000x960000 pixels, about 7 TB of RGBA. Moved 100
  // pixels to the right, it still covers column 5.
  std::get<ImageLayer>(scene.layers[0]).transform.position = {100, 0};
  // The unscaled second copy is dropped, since it could otherwise supply the blue checked below.
  scene.layers.resize(1);
  RgbaImage moved = compose(state, scene);
  EXPECT_GE(pixel(moved, 5, 540)[2], 250);
}

TEST(Compositor, TextIsCentredWithoutScaling) {
  RenderState state;
  SceneDescription scene = blank_scene(200, 90);
  TextLayer text;
  text.text.content = "";
  text.text.font_size = 10;
  text.text.font_family = "DejaVu Sans";
  text.text.background_color = "#00ff00";
  text.text.font_weight = "normal";
  text.text.font_style = "normal";
  text.duration = 1;
  text.opacity = 1;
  // Must have no effect: tripled, the box would span columns 73 to 126, and columns 90 and 109
  // would be green.
  text.transform.scale = 3;
  scene.layers = {text};
  RgbaImage canvas = compose(state, scene);
  // An empty line is 18 wide: columns 91..108 are the box.
  EXPECT_EQ(pixel(canvas, 90, 45)[3], 0);
  EXPECT_EQ(pixel(canvas, 91, 45)[1], 255);
  EXPECT_EQ(pixel(canvas, 108, 45)[1], 255);
  EXPECT_EQ(pixel(canvas, 109, 45)[3], 0);
}

TEST(Compositor, OversizeCanvasFails) {
  RenderState state;
  auto canvas = compose_scene(state, blank_scene(100000, 100000), 0);
  ASSERT_FALSE(canvas.ok());
  EXPECT_EQ(canvas.error(), "Invalid canvas size: 100000x100000");
}

}  // namespace
}  // namespace tessaline::renderer

namespace tessaline::renderer {
namespace {

TEST(BlurBackground, EnlargedCanvasAndKernel) {
  // Both sides grow by 1.4: 1920 * 1.4 = 2688 and 1080 * 1.4 = 1512.
  EXPECT_EQ(blur_canvas_size(1920, 1080), (std::pair<std::uint32_t, std::uint32_t>{2688, 1512}));
  RgbaImage flat{40, 20, Bytes(40 * 20 * 4, 0)};
  for (std::size_t i = 0; i < flat.pixels.size(); i += 4) flat.pixels[i] = flat.pixels[i + 3] = 200;
  RgbaImage step = flat;
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 20; x < 40; ++x) step.pixels[(y * 40 + x) * 4] = 0;
  }
  // A normalised kernel leaves a flat picture unchanged whatever its width. The odd sigmas must
  // keep to this: 2 * 1e30 fits no integer radius, and zero, negative and NaN give no usable
  // kernel.
  for (float sigma : {2.0f, 1e30f, 0.0f, -1.0f, std::nanf("")}) {
    RgbaImage same = gaussian_blur_window(flat, sigma, {5, 5, 10, 10});
    ASSERT_EQ(same.width, 10u);
    for (std::size_t i = 0; i < same.pixels.size(); i += 4) EXPECT_NEAR(same.pixels[i], 200, 1) << sigma;
  }
  RgbaImage soft = gaussian_blur_window(step, 2.0f, {0, 10, 40, 1});
  // Sigma 2 reaches ceil(2 * 2) = 4 columns, far short of the edge at column 20, so the value is
  // exact.
  EXPECT_EQ(soft.pixels[0], 200);
  EXPECT_NEAR(soft.pixels[19 * 4] + soft.pixels[20 * 4], 200, 2);  // symmetric about the edge
  EXPECT_GT(soft.pixels[19 * 4], soft.pixels[20 * 4]);
  EXPECT_EQ(gaussian_blur_window(step, 0.0f, {0, 10, 40, 1}).pixels[19 * 4], 200);  // no blur
}

// The separable, paired-tap blur against the kernel sum written out in
// double precision over a noisy picture, for windows inside the picture and
// reaching past its edges (clamped).
TEST(BlurBackground, MatchesTheDirectKernelSum) {
  RgbaImage noise{97, 61, Bytes(97 * 61 * 4)};
  std::uint32_t seed = 12345;
  for (auto& byte : noise.pixels) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // The fixed seed gives the same picture on each run.
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  // Reference value of one channel, summed over a square of radius ceil(2 * sigma) and divided by
  // the weights used. Sigma 3 gives radius 6 and 13 * 13 = 169 samples.
  auto direct = [&](float sigma, std::int64_t px, std::int64_t py, int c) {
    const auto r = static_cast<std::int64_t>(std::ceil(2.0 * sigma));
    double weight_sum = 0, total = 0;
    for (std::int64_t dy = -r; dy <= r; ++dy) {
      for (std::int64_t dx = -r; dx <= r; ++dx) {
        double w =
            std::exp(-double(dx * dx) / (2.0 * sigma * sigma)) * std::exp(-double(dy * dy) / (2.0 * sigma * sigma));
        std::int64_t x = std::clamp<std::int64_t>(px + dx, 0, 96), y = std::clamp<std::int64_t>(py + dy, 0, 60);
        total += w * noise.pixels[static_cast<std::size_t>((y * 97 + x) * 4 + c)];
        weight_sum += w;
      }
    }
    return total / weight_sum;
  };
  struct Case {
    float sigma;
    // The first window reads columns 4 to 75 and rows 2 to 53, so it never meets the border. The
    // last runs to column 109 and row 66 of a 97x61 picture.
    PixelWindow window;
  } cases[] = {{3.0f, {10, 8, 60, 40}}, {8.0f, {0, 0, 97, 61}}, {1.5f, {90, 55, 20, 12}}};
  for (const auto& c : cases) {
    RgbaImage blurred = gaussian_blur_window(noise, c.sigma, c.window);
    int worst = 0;
    for (std::uint32_t y = 0; y < c.window.height; ++y) {
      for (std::uint32_t x = 0; x < c.window.width; ++x) {
        for (int ch = 0; ch < 4; ++ch) {
          double want = direct(c.sigma, c.window.x + x, c.window.y + y, ch);
          int got = blurred.pixels[(static_cast<std::size_t>(y) * c.window.width + x) * 4 + ch];
          // Because the difference is rounded, a worst of 1 allows anything below 1.5 levels.
          worst = std::max(worst, static_cast<int>(std::lround(std::abs(got - want))));
        }
      }
    }
    EXPECT_LE(worst, 1) << "sigma " << c.sigma;
  }
}

// Wide blurs are made on a reduced picture: outside the sharp video they
// stay within a few levels of the full-size resize and blur.
TEST(BlurBackground, ReducedBlurStaysCloseToTheFullSizeBlur) {
  testing::TempDir dir;
  auto clip = (dir.path() / "pattern.mp4").string();
  ASSERT_TRUE(
      testing::make_with_ffmpeg("-f lavfi -i testsrc=s=320x180:r=30:d=1 -c:v libx264 -qp 0 -pix_fmt yuv444p " + clip));
  for (float sigma : {8.0f, 13.0f, 40.0f}) {
    RenderState state;
    SceneDescription scene = blank_scene(320, 180);
    scene.background = BlurBackground{sigma};
    VideoLayer video;
    video.file_path = clip;
    video.duration = 1;
    video.opacity = 1;
    video.transform.scale = 0.5;  // sharp over [80, 240) x [45, 135)
    scene.layers = {video};
    RgbaImage canvas = compose(state, scene, 0.5);

    auto frame = decode_frame(*state.decoder, clip, 0.5, 30, 320, 180, false);
    ASSERT_TRUE(frame.ok()) << frame.error();
    // The reference repeats the background at full size: place the frame on a transparent canvas,
    // enlarge it by 1.4 to 448x252, blur it, and cut out the centred window, which starts at (64,
    // 36).
    RgbaImage scratch{320, 180, Bytes(320 * 180 * 4, 0)};
    place_picture(scratch, (*frame)->image, video.transform, 1);
    const auto [big_w, big_h] = blur_canvas_size(320, 180);
    RgbaImage exact = gaussian_blur_window(resize_picture(scratch, big_w, big_h), sigma,
                                           {(big_w - 320) / 2, (big_h - 180) / 2, 320, 180});
    int worst = 0;
    double total = 0;
    std::size_t count = 0;
    for (std::uint32_t y = 0; y < 180; ++y) {
      for (std::uint32_t x = 0; x < 320; ++x) {
        // The sharp video hides the background here. Two more pixels on each side are left out: 80
        // - 2 = 78 and 240 + 2 = 242.
        if (x >= 78 && x < 242 && y >= 43 && y < 137) continue;
        for (int c = 0; c < 4; ++c) {
          int d = std::abs(pixel(canvas, x, y)[c] - exact.pixels[(y * 320 + x) * 4 + c]);
          worst = std::max(worst, d);
          total += d;
          ++count;
        }
      }
    }
    EXPECT_LE(worst, 4) << "sigma " << sigma;
    EXPECT_LE(total / count, 0.75) << "sigma " << sigma;
  }
}

TEST(BlurBackground, VideoLayersFillTheCanvasBlurred) {
  testing::TempDir dir;
  auto clip = (dir.path() / "red.mp4").string();
  ASSERT_TRUE(
      testing::make_with_ffmpeg("-f lavfi -i color=c=red:s=64x36:r=30:d=1 -c:v libx264 -pix_fmt yuv444p " + clip));
  RenderState state;
  SceneDescription scene = blank_scene(64, 36);
  scene.background = BlurBackground{4.0f};
  VideoLayer video;
  video.file_path = clip;
  video.duration = 1;
  video.opacity = 1;
  video.transform.scale = 0.25;  // small and sharp in the middle, blurred large behind
  VideoLayer missing = video;
  missing.file_path = (dir.path() / "missing.mp4").string();
  scene.layers = {video};
  RgbaImage canvas = compose(state, scene, 0.5);
  EXPECT_GT(pixel(canvas, 32, 18)[0], 240);
  // The sharp picture covers columns 24 to 39. Its copy behind is 1.4 times as wide, about columns
  // 21 to 43, and a blur of radius 8 carries that out to about column 13, so column 0 stays empty.
  EXPECT_GT(pixel(canvas, 22, 18)[3], 0);  // beside the sharp picture: the blurred one
  EXPECT_EQ(pixel(canvas, 0, 0)[3], 0);    // far corners: transparent
  // A missing video is left out of the background but fails the layer pass.
  scene.layers = {missing, video};
  auto failed = compose_scene(state, scene, 0.5);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Both native and CLI decode failed. Native: Failed to open "))
      << failed.error();
}

}  // namespace
}  // namespace tessaline::renderer
