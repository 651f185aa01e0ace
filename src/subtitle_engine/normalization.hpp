#pragma once
// The engine's first stage: incoming tokens become clean, timed words and
// punctuation marks, with Thai spaces turned into pause marks.
#include <cstddef>
#include <string_view>
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<NormalizedToken> normalize_tokens(const std::vector<TimedTokenInput>& tokens,
                                              const SegmentationConfig& config);

// A character of a script written without spaces between words.
bool is_no_space_char(char32_t c);
// Characters of the text that are not White_Space.
std::size_t count_visible_chars(std::string_view text);

bool is_opening_bracket(char32_t c);
bool is_closing_mark(char32_t c);

}  // namespace tessaline::engine
