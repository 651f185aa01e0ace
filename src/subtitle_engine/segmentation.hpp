#pragma once
// The engine's entry point: word-timed tokens in, subtitle cues out, through
// every stage in order.
#include <optional>
#include <vector>

#include "lib/command.hpp"
#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

inline constexpr std::size_t kMaxSubtitleTokens = 50000;

std::vector<SubtitleCue> segment_timed_tokens(std::vector<TimedTokenInput> tokens,
                                              const std::optional<SegmentationConfigInput>& config);
// The stages after the lexical units, for callers that make the units themselves.
std::vector<SubtitleCue> segment_lexical_units(std::vector<LexicalUnit> units, const SegmentationConfig& config);

// build_subtitle_blocks_from_timed_tokens {tokens, config?}
Outcome build_subtitle_blocks_command(CommandContext& ctx);

}  // namespace tessaline::engine
