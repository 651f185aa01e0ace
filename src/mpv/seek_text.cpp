#include "mpv/seek_text.hpp"

#include <array>
#include <charconv>

namespace tessaline::mpv {

std::string format_seek_target(double seconds) {
  // to_chars never consults the locale, unlike printf's decimal point.
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 6);
  if (ec != std::errc()) return "0.000000";  // unreachable for the checked range 0..86400
  return std::string(buffer.data(), end);
}

}  // namespace tessaline::mpv
