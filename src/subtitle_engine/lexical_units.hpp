#pragma once
// Normalised tokens become lexical units: words with the punctuation that
// clings to them, with runs and long stretches of no-space text cut into
// dictionary words.
#include <string>
#include <string_view>
#include <vector>

#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<LexicalUnit> build_lexical_units(const std::vector<NormalizedToken>& tokens,
                                             const SegmentationConfig& config);

// Cuts a unit holding no-space text into its words, times shared by byte offset.
std::vector<LexicalUnit> split_no_space_unit(const LexicalUnit& unit);

// Appends the unit's displayed text, with a space where the scripts need one.
// The one joining rule for turning units back into text.
void append_token_text(std::string& buffer, const LexicalUnit& unit);

bool is_only_opening_brackets(std::string_view text);
bool is_thai_compound_pair(std::string_view first, std::string_view second);

}  // namespace tessaline::engine
