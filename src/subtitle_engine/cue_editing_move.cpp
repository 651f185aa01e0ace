// Moving the selected part of a cue's text to a neighbour, and adding an
// empty cue below another.
#include "lib/random_id.hpp"
#include "subtitle_engine/cue_editing.hpp"
#include "subtitle_engine/cue_editing_room.hpp"
#include "subtitle_engine/cue_editing_text.hpp"

namespace tessaline {

// Moves text from the target's start to the end of the previous cue, or from its end to the start
// of the next. Times stay as they are and the target stays selected. In "one two", moving 4 to 7
// to a next cue "three" leaves "one " and gives "two three", as long as the letters at the seam
// take a space.
CueEditResult move_partial_cue(std::vector<TextElementInput> elements, std::string_view target_id,
                               std::int32_t selection_start, std::int32_t selection_end, std::string_view direction) {
  LocatedCue located = locate_target_cue(std::move(elements), target_id);
  if (!located.index) return refuse_target(std::move(located), "cue_not_found");
  auto& list = located.sorted;
  const std::size_t i = *located.index;
  const std::string& content = list[i].content;
  const auto n = static_cast<std::int64_t>(count_scalar_values(content));

  // Bounds count Unicode scalar values, not bytes. An empty selection is refused here too.
  if (selection_start < 0 || selection_end <= selection_start || selection_end > n) {
    return refuse_target(std::move(located), "invalid_caret");
  }
  // Moving everything would leave the target without text.
  if (selection_start == 0 && selection_end == n) return refuse_target(std::move(located), "whole_cue_selection");

  const bool to_previous = direction == "previous";
  std::size_t neighbour = 0;
  if (to_previous) {
    // The selection must touch the edge that faces the neighbour, or the words would change their
    // order across the two cues.
    if (selection_start != 0) return refuse_target(std::move(located), "boundary_caret");
    if (i == 0) return refuse_target(std::move(located), "prev_cue_not_found");
    neighbour = i - 1;
  } else if (direction == "next") {
    if (selection_end != n) return refuse_target(std::move(located), "boundary_caret");
    if (i + 1 >= list.size()) return refuse_target(std::move(located), "next_cue_not_found");
    neighbour = i + 1;
  } else {
    return refuse_target(std::move(located), "invalid_direction");
  }

  // Dereferenced without a test: this relies on the checks above, which keep both indices between
  // 0 and n.
  const std::size_t cut_from = *scalar_byte_offset(content, static_cast<std::size_t>(selection_start));
  const std::size_t cut_to = *scalar_byte_offset(content, static_cast<std::size_t>(selection_end));
  const std::string moved = content.substr(cut_from, cut_to - cut_from);
  std::string remaining = content.substr(0, cut_from) + content.substr(cut_to);

  auto& other = list[neighbour];
  // The argument order keeps the reading order: appended to the previous cue, put in front of the
  // next.
  other.content = to_previous ? join_contents(other.content, moved) : join_contents(moved, other.content);
  list[i].content = std::move(remaining);
  std::string selection = list[i].id;
  return CueEditResult{true, std::move(list), std::move(selection), std::nullopt};
}

// The new cue fills the whole gap, not one frame: after a cue from 2 to 4 with the next at 5.5, it
// starts at 4 and lasts 1.5.
CueEditResult add_cue_below(std::vector<TextElementInput> elements, std::string_view target_id, double frame_duration,
                            double timeline_end) {
  LocatedCue located = locate_target_cue(std::move(elements), target_id);
  if (!located.index) return refuse_target(std::move(located), "cue_not_found");
  auto& list = located.sorted;
  const std::size_t i = *located.index;
  RoomBelow room = room_below(list, i, frame_duration, timeline_end);
  if (room.refusal) return refuse_target(std::move(located), *room.refusal);

  // Starts as a copy so that style, position and clause group carry over; the id, text and times
  // are then replaced.
  TextElementInput added = list[i];
  added.id = random_uuid_v4();
  added.content.clear();
  added.start_time = list[i].end();
  added.duration = room.gap;
  std::string selection = added.id;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(added));
  return CueEditResult{true, std::move(list), std::move(selection), std::nullopt};
}

}  // namespace tessaline
