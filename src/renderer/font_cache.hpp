#pragma once
// Font files found through fontconfig, kept per (family, weight, style) for
// the life of the process; the program's own DejaVu Sans stands in when the
// system has nothing.
#include <memory>
#include <string>
#include <string_view>

namespace tessaline::renderer {

struct FontData {
  std::string bytes;
  int face_index = 0;  // the face of a collection that matched
};

// The font for a text layer's family, weight and style texts, as given.
std::shared_ptr<const FontData> find_font(const std::string& family, const std::string& weight,
                                          const std::string& style);

// DejaVu Sans, built into the program.
std::string_view fallback_font_bytes();

}  // namespace tessaline::renderer
