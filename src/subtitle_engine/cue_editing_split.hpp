#pragma once
// Splitting a cue at the caret, timed by the transcription's word tokens when
// they cover the cue, otherwise in proportion to the caret's place in the text.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "subtitle_engine/cue_edit_types.hpp"
#include "subtitle_engine/types.hpp"

namespace tessaline {

CueEditResult split_cue_at_caret(std::vector<TextElementInput> elements, std::string_view target_id,
                                 std::int32_t caret_index, double frame_duration,
                                 std::optional<std::vector<engine::TimedTokenInput>> timed_tokens);

// Offset of the caret from the target's start, placed by the word tokens;
// none when the tokens cannot place it.
std::optional<double> caret_time_from_tokens(const TextElementInput& target, std::size_t caret_byte,
                                             std::optional<std::vector<engine::TimedTokenInput>> timed_tokens);

}  // namespace tessaline
