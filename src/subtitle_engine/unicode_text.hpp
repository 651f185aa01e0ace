#pragma once
// The Unicode facts the engine relies on, from ICU: extended grapheme
// clusters, word boundaries (with ICU's dictionaries for Chinese, Japanese,
// Thai, Lao, Khmer and Myanmar), the lower-case mapping and White_Space.
// ICU break iterators keep state, so each thread has its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/utf8_text.hpp"

namespace tessaline::engine {

// Decoding and White_Space come from the shared UTF-8 helpers.
using tessaline::append_utf8;
using tessaline::decode_char_at;
using tessaline::decode_utf8;
using tessaline::DecodedChar;
using tessaline::for_each_char;
using tessaline::is_white_space;

// The first and last characters of a text, U+0000 for an empty text.
char32_t first_char(std::string_view text);
char32_t last_char(std::string_view text);

// The text without White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// Number of extended grapheme clusters; 0 for the empty text.
std::size_t grapheme_count(std::string_view text);
// Byte offsets of the word boundaries of a text, from 0 to its length.
std::vector<std::size_t> word_boundaries(std::string_view text);
// The Unicode lower-case mapping of the whole text.
std::string to_lower(std::string_view text);

}  // namespace tessaline::engine
