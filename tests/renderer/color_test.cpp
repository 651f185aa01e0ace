/*
 * Tables of inputs and results for three colour parsers that treat bad input differently. The
 * background parser always gives an opaque colour, the rectangle parser gives nothing for a form
 * it does not accept, and the text parser replaces unusable channels with 255.
 */
#include "renderer/color.hpp"

#include <gtest/gtest.h>

namespace tessaline::renderer {
namespace {

TEST(Colors, BackgroundIsAlwaysOpaque) {
  const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
  // Extra # signs are skipped and an alpha pair is ignored. Three digits are not expanded but read
  // as black, and a sign is accepted within a pair, so +f gives 15.
  struct Case {
    const char* text;
    Rgba expected;
  } cases[] = {{"#ff0000", red},   {"ff0000", red},    {"##ff0000", red},           {"#f00", black},
               {"#ff000080", red}, {"#zz0000", black}, {"#+f0000", {15, 0, 0, 255}}};
  for (const auto& c : cases) EXPECT_EQ(parse_background_color(c.text), c.expected) << c.text;
}

TEST(Colors, RectAcceptsHexAndRgbForms) {
  struct Case {
    const char* text;
    // Alpha is scaled and rounded: 0.5 * 255 = 127.5 gives 128. Channels are clamped and cut to
    // whole numbers, so 300, -4 and 2.9 give 255, 0 and 2.
    std::optional<Rgba> expected;
  } cases[] = {
      {"rgba(255, 0, 0, 0.5)", Rgba{255, 0, 0, 128}},
      {"  #00FF00 ", Rgba{0, 255, 0, 255}},
      {"\u00a0#00FF00\u3000", Rgba{0, 255, 0, 255}},
      {"#00ff0000", Rgba{0, 255, 0, 0}},
      {"#00ff00zz", Rgba{0, 255, 0, 255}},
      {"RGB(300, -4, 2.9)", Rgba{255, 0, 2, 255}},
      {"rgb(1,2,3,0.25)", Rgba{1, 2, 3, 64}},
      {"rgba(1,2,3)", Rgba{1, 2, 3, 255}},
      {"rgba(x,2,3,y)", Rgba{0, 2, 3, 255}},
      {"RED", std::nullopt},
      {"#f00", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"TransParent", std::nullopt},
      {"", std::nullopt},
      {"hsl(0, 100%, 50%)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_rect_color(c.text), c.expected) << c.text;
}

TEST(Colors, TextFallsBackChannelByChannel) {
  // Pairs are counted in bytes: the two-byte letter in the last case takes the place of the red
  // pair, so only red falls back.
  struct Case {
    const char* text;
    Rgba expected;
  } cases[] = {{"#FF0000", {255, 0, 0, 255}},
               {"##ff000080", {255, 0, 0, 128}},
               {"#ff00008", {255, 0, 0, 255}},
               {"#abc", {255, 255, 255, 255}},
               {"#zz0000", {255, 0, 0, 255}},
               {"Transparent", {255, 255, 255, 255}},
               {"+F0000", {15, 0, 0, 255}},
               {"-F0000", {255, 0, 0, 255}},
               {"ff0000ff00", {255, 0, 0, 255}},
               {"\xc3\xa9"
                "0000",
                {255, 0, 0, 255}}};
  for (const auto& c : cases) EXPECT_EQ(parse_text_color(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tessaline::renderer
