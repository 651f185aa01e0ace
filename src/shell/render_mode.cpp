#include "shell/render_mode.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tessaline::shell {

bool is_software_renderer(std::string_view gl_renderer) {
  std::string name(gl_renderer);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // Zink on lavapipe names the Vulkan device ("zink (llvmpipe ...)"), so this covers it too.
  constexpr std::array<std::string_view, 5> kSoftware{"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                      "basic render driver"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

}  // namespace tessaline::shell
