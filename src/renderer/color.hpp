#pragma once
// The three colour readers of a scene: backgrounds, rectangles and text each
// accept their own forms and fall back their own way.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaline::renderer {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// Two hexadecimal digits, or "+" and one digit; anything else is unreadable.
std::optional<std::uint8_t> read_hex_pair(std::string_view pair);

// Always opaque: leading '#'s dropped, then RRGGBB (unreadable pairs 0); short texts are black.
Rgba parse_background_color(std::string_view text);

// #RRGGBB, #RRGGBBAA, rgb(...) or rgba(...); none for anything else, "transparent" included.
std::optional<Rgba> parse_rect_color(std::string_view text);

// Leading '#'s dropped; short texts are opaque white; unreadable pairs 255; alpha only from exactly 8 bytes.
Rgba parse_text_color(std::string_view text);

}  // namespace tessaline::renderer
