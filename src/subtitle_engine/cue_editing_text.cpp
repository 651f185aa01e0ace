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
  for (const auto& c : engine::decode_utf8(text)) {
    if (!engine::is_white_space(c.value)) return text.substr(c.offset);
  }
  return text.substr(text.size());
}

std::string_view trim_end_white_space(std::string_view text) {
  const auto chars = engine::decode_utf8(text);
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (!engine::is_white_space(it->value)) return text.substr(0, it->offset + it->length);
  }
  return text.substr(0, 0);
}

}  // namespace tessaline
