#include "renderer/text_renderer.hpp"

#include <gtest/gtest.h>

#include "renderer/font_cache.hpp"
#include "test_fonts.hpp"

namespace tessaline::renderer {
namespace {

[[maybe_unused]] auto* const kFonts = ::testing::AddGlobalTestEnvironment(new testing::TestFontSet);

TextStyle style(std::string content, std::string family = "DejaVu Sans") {
  TextStyle s;
  s.content = std::move(content);
  s.font_size = 5;
  s.font_family = std::move(family);
  s.color = "#ffffff";
  s.font_weight = "normal";
  s.font_style = "normal";
  return s;
}

RgbaImage render(const TextStyle& s, std::uint32_t height = 1080) {
  auto picture = render_text_element(s, height);
  EXPECT_TRUE(picture.ok());
  return picture.ok() ? std::move(picture).value() : RgbaImage{};
}

TEST(TextRenderer, SizesFollowTheCanvasHeightAndStroke) {
  RgbaImage empty = render(style(""));
  EXPECT_EQ(empty.width, 2u * 8 + 2);
  // px 60 at H 1080: the line is 60 high, plus 2 x 4 padding and 2.
  EXPECT_NEAR(empty.height, 70.0, 1.0);

  RgbaImage plain = render(style("Hello"));
  auto stroked_style = style("Hello");
  stroked_style.stroke_width = 1;  // N = 12 at H 1080
  RgbaImage grown = render(stroked_style);
  EXPECT_EQ(grown.width, plain.width + 24);
  EXPECT_EQ(grown.height, plain.height + 24);
  // No stroke colour: margins grow, but nothing is outlined.
  std::size_t drawn = 0;
  for (std::size_t i = 3; i < grown.pixels.size(); i += 4) drawn += grown.pixels[i] != 0;
  stroked_style.stroke_color = "#ff0000";
  RgbaImage outlined = render(stroked_style);
  std::size_t outlined_drawn = 0, red = 0;
  for (std::size_t i = 0; i < outlined.pixels.size(); i += 4) {
    outlined_drawn += outlined.pixels[i + 3] != 0;
    red += outlined.pixels[i] == 255 && outlined.pixels[i + 1] == 0 && outlined.pixels[i + 3] == 255;
  }
  EXPECT_GT(outlined_drawn, drawn * 2);
  EXPECT_GT(red, 100u);
  // Half the canvas height halves the picture.
  EXPECT_NEAR(render(style("Hello"), 540).width - 18.0, (plain.width - 18.0) / 2, 2.0);
}

TEST(TextRenderer, BackgroundBoxAndBlendedAlpha) {
  auto boxed = style("");
  boxed.background_color = "#00000080";
  RgbaImage box = render(boxed);
  EXPECT_EQ(box.pixels[0], 0);
  EXPECT_EQ(box.pixels[3], 128);
  EXPECT_EQ(box.pixels[box.pixels.size() - 1], 128);
  for (const char* none : {"", "transparent"}) {
    boxed.background_color = none;
    EXPECT_EQ(render(boxed).pixels[3], 0) << none;
  }
  // On a transparent box a partly covered pixel of opaque white has equal colour and alpha.
  RgbaImage text = render(style("O"));
  bool partial = false;
  for (std::size_t i = 0; i < text.pixels.size(); i += 4) {
    std::uint8_t a = text.pixels[i + 3];
    if (a > 0 && a < 255) {
      partial = true;
      EXPECT_EQ(text.pixels[i], a);
    }
  }
  EXPECT_TRUE(partial);
}

TEST(TextRenderer, FacesFollowWeightStyleAndFamily) {
  auto bold_italic = style("Type");
  bold_italic.font_weight = "bold";
  bold_italic.font_style = "italic";
  auto upper = bold_italic;
  upper.font_weight = "Bold";  // not exactly "bold": the regular weight
  upper.font_style = "Italic";
  RgbaImage regular = render(style("Type"));
  RgbaImage bi = render(bold_italic);
  EXPECT_NE(regular.pixels, bi.pixels);
  EXPECT_GT(bi.width, regular.width);  // bold is wider
  EXPECT_EQ(render(upper).pixels, regular.pixels);
  // A family the system lacks draws with the sans-serif family.
  EXPECT_EQ(render(style("Type", "No Such Family")).pixels, regular.pixels);
  EXPECT_NE(render(style("Type", "DejaVu Serif")).pixels, regular.pixels);
}

TEST(TextRenderer, CollectionDrawsTheMatchedFace) {
  auto font = find_font("DejaVu Sans Mono", "normal", "normal");
  EXPECT_EQ(font->face_index, 1);
  // Monospaced: narrow and wide letters take the same width.
  EXPECT_EQ(render(style("iiiii", "DejaVu Sans Mono")).width, render(style("WWWWW", "DejaVu Sans Mono")).width);
  EXPECT_NE(render(style("iiiii")).width, render(style("WWWWW")).width);
}

TEST(TextRenderer, OversizeTextFailsInsteadOfAllocating) {
  auto huge = style("Hello");
  huge.font_size = 1e9;
  auto picture = render_text_element(huge, 1080);
  ASSERT_FALSE(picture.ok());
  EXPECT_NE(picture.error().find("Text picture too large"), std::string::npos);
}

}  // namespace
}  // namespace tessaline::renderer
