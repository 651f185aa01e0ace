/*
 * Decodes UTF-8 strictly, one character at a time, to validate, repair or classify text. The three
 * public functions share one loop: next_code_point moves the index past a good character or
 * returns -1 and leaves it in place, and each caller decides what a malformed sequence means.
 */
#include "filesystem_layout/utf8_text.hpp"

#include <cstdint>

namespace tessaline {
namespace {

// Decodes the character at `i` and advances `i`; returns -1 for a malformed sequence.
long next_code_point(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length;
  long cp;
  long min;
  if ((lead & 0xE0) == 0xC0) {
    // min is the smallest value that needs this length, which exposes overlong forms: C0 80
    // decodes to 0, below 0x80, and is refused.
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (i + length > text.size()) return -1;
  for (std::size_t k = 1; k < length; ++k) {
    std::uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += length;
  return cp;
}

bool is_white_space(long cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (next_code_point(text, i) < 0) return false;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    if (next_code_point(text, i) < 0) {
      out += "\xEF\xBF\xBD";
      // Stepping one byte, not a whole sequence, keeps good text that follows a broken start: E2
      // 82 41 becomes two U+FFFD and then "A".
      i = start + 1;
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

bool is_blank_text(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    long cp = next_code_point(text, i);
    // A malformed sequence counts as not blank. Returning at once also matters because the index
    // has not moved and the loop would never end.
    if (cp < 0 || !is_white_space(cp)) return false;
  }
  return true;
}

}  // namespace tessaline
