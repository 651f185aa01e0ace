#pragma once
// UTF-8 decoding and the White_Space property, from ICU: the one place the
// program reads characters out of bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// One character of a UTF-8 text; an ill-formed sequence (its maximal
// subpart) reads as U+FFFD.
struct DecodedChar {
  char32_t value;
  std::size_t offset;  // byte offset of the character
  std::size_t length;  // its byte length
};

// The character starting at byte `offset` (which must lie inside the text).
DecodedChar decode_char_at(std::string_view text, std::size_t offset);
std::vector<DecodedChar> decode_utf8(std::string_view text);
// Calls visit(DecodedChar) for each character, in order, while it returns true.
template <class Visit>
void for_each_char(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    DecodedChar c = decode_char_at(text, i);
    if (!visit(c)) return;
    i += c.length;
  }
}
void append_utf8(std::string& out, char32_t c);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// The text with every byte of a malformed sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// True for empty text or text made only of White_Space characters; false
// for text that is not valid UTF-8.
bool is_blank_text(std::string_view text);

}  // namespace tessaline
