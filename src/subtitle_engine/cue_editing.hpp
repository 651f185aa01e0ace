#pragma once
// Cue edits on the text elements of one timeline track. Each operation is a
// pure function: it sorts its own copy of the list, finds the target, and
// answers with a new list, or with a refusal carrying a reason code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitle_engine/cue_edit_types.hpp"

namespace tessaline {

class CommandRegistry;

// Time tolerance of every cue edit, in seconds.
inline constexpr double kCueEditEps = 0.000001;
// The most elements one cue-editing command accepts.
inline constexpr std::size_t kMaxCueEditElements = 5000;

struct LocatedCue {
  std::vector<TextElementInput> sorted;  // every element, stably sorted by start time
  std::optional<std::size_t> index;      // the first element with the target id
};

LocatedCue locate_target_cue(std::vector<TextElementInput> elements, std::string_view target_id);
CueEditResult reject_edit(std::vector<TextElementInput> sorted, std::optional<std::string> selection,
                          std::string reason);
// The refusal after the target was looked up: the target's id as the
// selection, or none when it was not found.
CueEditResult refuse_target(LocatedCue located, std::string reason);
std::string join_contents(std::string_view first, std::string_view second);

CueCapabilities cue_capabilities(std::vector<TextElementInput> elements, std::string_view target_id,
                                 double frame_duration, double timeline_end);
CueEditResult merge_cue_down(std::vector<TextElementInput> elements, std::string_view target_id);
CueEditResult delete_cue(std::vector<TextElementInput> elements, std::string_view target_id);

CueEditResult move_partial_cue(std::vector<TextElementInput> elements, std::string_view target_id,
                               std::int32_t selection_start, std::int32_t selection_end, std::string_view direction);
CueEditResult add_cue_below(std::vector<TextElementInput> elements, std::string_view target_id, double frame_duration,
                            double timeline_end);

void register_cue_editing_commands(CommandRegistry& registry);

}  // namespace tessaline
