#pragma once
// The one test for free time after a cue, shared by the capabilities query
// and by adding a cue below, so the two always agree.
#include <optional>
#include <string>
#include <vector>

#include "subtitle_engine/cue_edit_types.hpp"

namespace tessaline {

struct RoomBelow {
  std::optional<std::string> refusal;  // "invalid_timeline_end" or "no_gap"
  double gap = 0.0;                    // free time after the cue, when there is room
};

RoomBelow room_below(const std::vector<TextElementInput>& sorted, std::size_t index, double frame_duration,
                     double timeline_end);

}  // namespace tessaline
