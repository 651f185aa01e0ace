/*
 * Reads colour texts into 8-bit RGBA, with three entry points that share the hex-pair reader but
 * differ in what they tolerate. Background and text colours always give a colour, replacing what
 * they cannot read by a default, while the rectangle reader can answer with none, which its caller
 * takes as nothing to draw. Lengths are counted in bytes, and the functions keep no state.
 */
#include "renderer/color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tessaline::renderer {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view strip_hashes(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

// The start must not lie past the end of the text, or substr throws; callers check the length
// first.
std::uint8_t pair_or(std::string_view text, std::size_t at, std::uint8_t fallback) {
  return read_hex_pair(text.substr(at, 2)).value_or(fallback);
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Unicode White_Space: the ASCII ones plus the few multi-byte ones encoded in UTF-8.
std::size_t leading_space_bytes(std::string_view s) {
  static const char* const kWide[] = {"\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\xA8",
                                      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  if (s.empty()) return 0;
  // The four control characters 0x1C to 0x1F are trimmed as well, although C's isspace does not
  // count them.
  if (is_ascii_space(s[0]) || s[0] == '\x1c' || s[0] == '\x1d' || s[0] == '\x1e' || s[0] == '\x1f') return 1;
  for (const char* w : kWide) {
    if (s.starts_with(w)) return std::char_traits<char>::length(w);
  }
  // U+2000..U+200A
  if (s.size() >= 3 && s[0] == '\xE2' && s[1] == '\x80' && static_cast<unsigned char>(s[2]) >= 0x80 &&
      static_cast<unsigned char>(s[2]) <= 0x8A)
    return 3;
  return 0;
}

std::size_t trailing_space_bytes(std::string_view s) {
  // A tail counts only if it is one white-space character as a whole. For U+00A0, bytes C2 A0, the
  // last byte alone does not match, but both together do, so n is 2.
  for (std::size_t n = 1; n <= std::min<std::size_t>(3, s.size()); ++n) {
    std::string_view tail = s.substr(s.size() - n);
    if (leading_space_bytes(tail) == n) return n;
  }
  return 0;
}

std::string_view trim_unicode(std::string_view s) {
  while (std::size_t n = leading_space_bytes(s)) s.remove_prefix(n);
  while (std::size_t n = trailing_space_bytes(s)) s.remove_suffix(n);
  return s;
}

// A decimal floating-point number spelled the whole part; none otherwise.
std::optional<double> read_number(std::string_view part) {
  std::string text(trim_unicode(part));
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12px" or "50%" ends early and is no
  // number.
  if (end != text.c_str() + text.size()) return std::nullopt;
  // strtod reads hexadecimal floats too; a decimal reader does not.
  if (text.find_first_of("xX") != std::string::npos) return std::nullopt;
  return value;
}

std::uint8_t channel_from_number(std::optional<double> v) {
  double x = v.value_or(0.0);
  if (std::isnan(x)) return 0;
  // The fraction is cut off, not rounded: 127.9 gives 127. Clamping first keeps the cast in range,
  // also for infinity, which strtod accepts as "inf".
  return static_cast<std::uint8_t>(std::clamp(x, 0.0, 255.0));
}

}  // namespace

std::optional<std::uint8_t> read_hex_pair(std::string_view pair) {
  if (pair.size() != 2) return std::nullopt;
  // "+f" reads as 15. A minus sign has no such case and makes the pair unreadable.
  if (pair[0] == '+') {
    int d = hex_digit(pair[1]);
    if (d < 0) return std::nullopt;
    return static_cast<std::uint8_t>(d);
  }
  int hi = hex_digit(pair[0]);
  int lo = hex_digit(pair[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<std::uint8_t>(hi * 16 + lo);
}

Rgba parse_background_color(std::string_view text) {
  text = strip_hashes(text);
  // Short forms are not expanded: "#fff" leaves three bytes and gives black. Beyond six bytes the
  // rest is ignored, so an alpha pair has no effect here.
  if (text.size() < 6) return Rgba{0, 0, 0, 255};
  return Rgba{pair_or(text, 0, 0), pair_or(text, 2, 0), pair_or(text, 4, 0), 255};
}

std::optional<Rgba> parse_rect_color(std::string_view raw) {
  std::string_view text = trim_unicode(raw);
  if (text.empty()) return std::nullopt;
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "transparent") return std::nullopt;
  // The length includes the one '#', and further ones are not stripped as in the other two
  // readers. An unreadable pair gives 0 for a colour channel, but 255 for alpha in the longer
  // form.
  if (text.front() == '#' && text.size() == 7) {
    return Rgba{pair_or(text, 1, 0), pair_or(text, 3, 0), pair_or(text, 5, 0), 255};
  }
  if (text.front() == '#' && text.size() == 9) {
    return Rgba{pair_or(text, 1, 0), pair_or(text, 3, 0), pair_or(text, 5, 0), pair_or(text, 7, 255)};
  }
  // body and the parts cut from it are views into lower, which must stay alive and unchanged until
  // the numbers are read.
  std::string_view body(lower);
  if (body.starts_with("rgba(")) {
    body.remove_prefix(5);
  } else if (body.starts_with("rgb(")) {
    body.remove_prefix(4);
  } else {
    return std::nullopt;
  }
  if (!body.ends_with(")")) return std::nullopt;
  body.remove_suffix(1);
  std::vector<std::string_view> parts;
  // Empty parts are kept: "1,,3" gives three parts with a middle channel of 0, and a comma after
  // the third number adds an empty fourth part, which reads as alpha 1.
  for (std::size_t start = 0;;) {
    std::size_t comma = body.find(',', start);
    parts.push_back(trim_unicode(body.substr(start, comma == std::string_view::npos ? body.npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The number of parts decides about alpha, not the prefix: rgb(1,2,3,0.5) is accepted with
  // alpha.
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  Rgba c{channel_from_number(read_number(parts[0])), channel_from_number(read_number(parts[1])),
         channel_from_number(read_number(parts[2])), 255};
  if (parts.size() == 4) {
    double a = read_number(parts[3]).value_or(1.0);
    a = std::isnan(a) ? 0.0 : std::clamp(a, 0.0, 1.0);
    // Alpha is rounded, unlike the channels: 0.5 gives 127.5 and so 128.
    c.a = static_cast<std::uint8_t>(std::round(a * 255.0));
  }
  return c;
}

Rgba parse_text_color(std::string_view text) {
  text = strip_hashes(text);
  if (text.size() < 6) return Rgba{255, 255, 255, 255};
  // Here an unreadable pair leans towards white, so damaged text colours stay bright; a seventh
  // byte alone does not bring in alpha.
  Rgba c{pair_or(text, 0, 255), pair_or(text, 2, 255), pair_or(text, 4, 255), 255};
  if (text.size() == 8) c.a = pair_or(text, 6, 255);
  return c;
}

}  // namespace tessaline::renderer
