/*
 * Works on UTF-8 bytes in place: characters are counted or located by their first bytes, and
 * trimming returns a view into the caller's text, which must outlive it.
 */
#include "subtitle_engine/cue_editing_text.hpp"

#include "subtitle_engine/unicode_text.hpp"

namespace tessaline {
namespace {

// Texts arrive from the JSON reader, which accepts only well-formed UTF-8,
// so a character starts at every byte that is not a continuation byte.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if (!is_continuation_byte(c)) ++count;
  }
  return count;
}

// For "aé", three bytes long, indexes 0, 1 and 2 give offsets 0, 1 and 3, and index 3 gives none.
std::optional<std::size_t> scalar_byte_offset(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation_byte(text[i])) continue;
    if (seen == index) return i;
    ++seen;
  }
  if (seen == index) return text.size();
  return std::nullopt;
}

std::string_view trim_start_white_space(std::string_view text) {
  // Stays at the end when all characters are white space, giving an empty view.
  std::size_t kept = text.size();
  engine::for_each_char(text, [&](const engine::DecodedChar& c) {
    if (engine::is_white_space(c.value)) return true;
    kept = c.offset;
    return false;
  });
  return text.substr(kept);
}

std::string_view trim_end_white_space(std::string_view text) {
  while (!text.empty()) {
    // Steps back to the character's first byte, so a multi-byte white space goes whole.
    std::size_t last = text.size() - 1;
    while (last > 0 && is_continuation_byte(text[last])) --last;
    if (!engine::is_white_space(engine::decode_char_at(text, last).value)) break;
    text = text.substr(0, last);
  }
  return text;
}

}  // namespace tessaline
