#pragma once
// Splits a text into a given number of pieces of about even length that fit
// the cue capacity where they can and end at good gaps between words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command.hpp"
#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

// At most target_count pieces; fewer when the text has too few words.
std::vector<std::string> align_to_count(std::string_view text, std::uint64_t target_count,
                                        const std::optional<SegmentationConfigInput>& config);

// Units a..min(b, n-1) joined; empty when the range is.
std::string join_unit_range(const std::vector<LexicalUnit>& units, std::size_t a, std::size_t b);

// align_text_to_count {text, targetCount, config?}
Outcome align_text_to_count_command(CommandContext& ctx);

}  // namespace tessaline::engine
