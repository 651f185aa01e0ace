#pragma once
// The Unicode facts the engine relies on, from ICU: extended grapheme
// clusters, word boundaries (with ICU's dictionaries for Chinese, Japanese,
// Thai, Lao, Khmer and Myanmar), the lower-case mapping and White_Space.
// ICU break iterators keep state, so each thread has its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::engine {

// Decoding of UTF-8 text; an ill-formed sequence reads as U+FFFD.
struct DecodedChar {
  char32_t value;
  std::size_t offset;  // byte offset of the character
  std::size_t length;  // its byte length
};
std::vector<DecodedChar> decode_utf8(std::string_view text);
// The character starting at byte `offset` (which must lie inside the text).
DecodedChar decode_char_at(std::string_view text, std::size_t offset);
// Calls visit(DecodedChar) for each character, in order, while it returns true.
template <class Visit>
void for_each_char(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    DecodedChar c = decode_char_at(text, i);
    if (!visit(c)) return;
    i += c.length;
  }
}
// The first and last characters of a text, U+0000 for an empty text.
char32_t first_char(std::string_view text);
char32_t last_char(std::string_view text);
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// The text without White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// Number of extended grapheme clusters; 0 for the empty text.
std::size_t grapheme_count(std::string_view text);
// Byte offsets of the word boundaries of a text, from 0 to its length.
std::vector<std::size_t> word_boundaries(std::string_view text);
// The Unicode lower-case mapping of the whole text.
std::string to_lower(std::string_view text);

}  // namespace tessaline::engine
