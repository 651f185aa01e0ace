#pragma once
// The engine's first stage: incoming tokens become clean, timed words and
// punctuation marks, with Thai spaces turned into pause marks.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<NormalizedToken> normalize_tokens(const std::vector<TimedTokenInput>& tokens,
                                              const SegmentationConfig& config);

struct WordTimes {
  double start = 0.0;
  double end = 0.0;
};
// One word or punctuation token of normalize_tokens (a spacing token is not
// one): appends what it becomes to `out` and returns its normalised times,
// or none when it is dropped. `next_start` is the start of the nearest later
// word or punctuation token with a finite start.
std::optional<WordTimes> normalize_word_token(std::string_view raw_text, bool is_punctuation, double raw_start,
                                              double raw_end, const std::optional<std::string>& speaker_id,
                                              std::optional<double> next_start, const SegmentationConfig& config,
                                              std::vector<NormalizedToken>& out);

// A character of a script written without spaces between words.
bool is_no_space_char(char32_t c);
// Characters of the text that are not White_Space.
std::size_t count_visible_chars(std::string_view text);

bool is_opening_bracket(char32_t c);
bool is_closing_mark(char32_t c);

}  // namespace tessaline::engine
