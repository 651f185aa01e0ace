/*
 * Merges a cue with the one after it, deletes a cue, and reports which edits a cue allows. Lookup,
 * refusal, text joining and the free-room test are separate helpers, because the splitting, moving
 * and adding code calls them too. A list enters by value and is moved from step to step; the index
 * found by the lookup refers to the sorted list beside it. Ids and indices therefore have to be
 * read out before that list is moved into the answer.
 */
#include "subtitle_engine/cue_editing.hpp"

#include <algorithm>

#include "subtitle_engine/cue_editing_room.hpp"
#include "subtitle_engine/cue_editing_text.hpp"
#include "subtitle_engine/normalization.hpp"
#include "subtitle_engine/unicode_text.hpp"

namespace tessaline {

// Returns the list in time order even when the target is missing, so refusals can carry it. With
// duplicate ids the earliest cue wins.
LocatedCue locate_target_cue(std::vector<TextElementInput> elements, std::string_view target_id) {
  LocatedCue located{std::move(elements), std::nullopt};
  auto& list = located.sorted;
  // The interface usually sends its track in order already. Otherwise the
  // order is found on indices, so each element moves once, not once per pass.
  auto earlier = [&](std::size_t a, std::size_t b) { return list[a].start_time < list[b].start_time; };
  bool in_order = true;
  // Equal start times count as in order, which matches the stable sort below: ties keep the order
  // they were sent in.
  for (std::size_t i = 1; i < list.size() && in_order; ++i) in_order = !earlier(i, i - 1);
  if (!in_order) {
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Starts of 5, 1 and 3 give the order 1, 2, 0. Elements are moved out after the sort ends,
    // since the comparison reads them through the indices.
    std::stable_sort(order.begin(), order.end(), earlier);
    std::vector<TextElementInput> sorted;
    sorted.reserve(list.size());
    for (std::size_t i : order) sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == target_id) {
      located.index = i;
      break;
    }
  }
  return located;
}

CueEditResult reject_edit(std::vector<TextElementInput> sorted, std::optional<std::string> selection,
                          std::string reason) {
  return CueEditResult{false, std::move(sorted), std::move(selection), std::move(reason)};
}

CueEditResult refuse_target(LocatedCue located, std::string reason) {
  std::optional<std::string> selection;
  // The id is copied here because the next line moves the list away.
  if (located.index) selection = located.sorted[*located.index].id;
  return reject_edit(std::move(located.sorted), std::move(selection), std::move(reason));
}

// An empty side returns the other untouched, outer spaces included. Otherwise white space is
// trimmed at the seam alone, and one space is put back unless a side is blank or a character at
// the seam is of the no-space kind.
std::string join_contents(std::string_view first, std::string_view second) {
  if (first.empty()) return std::string(second);
  if (second.empty()) return std::string(first);
  std::string_view head = trim_end_white_space(first);
  std::string_view tail = trim_start_white_space(second);
  std::string joined(head);
  if (!head.empty() && !tail.empty() && !engine::is_no_space_char(engine::last_char(head)) &&
      !engine::is_no_space_char(engine::first_char(tail))) {
    joined.push_back(' ');
  }
  joined.append(tail);
  return joined;
}

RoomBelow room_below(const std::vector<TextElementInput>& sorted, std::size_t index, double frame_duration,
                     double timeline_end) {
  const double end = sorted[index].end();
  RoomBelow room;
  // Written as a negated comparison so that a timeline end that is not a number is refused as
  // well.
  if (!(timeline_end > end + kCueEditEps)) {
    room.refusal = "invalid_timeline_end";
    return room;
  }
  const double limit = index + 1 < sorted.size() ? sorted[index + 1].start_time : timeline_end;
  room.gap = limit - end;
  // With a frame duration of 0.04 the gap must hold one frame, within the tolerance; with zero or
  // a negative one, a gap above the tolerance is enough. Overlapping cues give a negative gap and
  // are refused.
  const bool fits = frame_duration > 0 ? frame_duration <= room.gap + kCueEditEps : room.gap > kCueEditEps;
  if (!fits) room.refusal = "no_gap";
  return room;
}

CueCapabilities cue_capabilities(std::vector<TextElementInput> elements, std::string_view target_id,
                                 double frame_duration, double timeline_end) {
  LocatedCue located = locate_target_cue(std::move(elements), target_id);
  if (!located.index) return CueCapabilities{};
  const std::size_t i = *located.index;
  CueCapabilities caps;
  // The same condition that merge_cue_down tests, so the two must change together.
  caps.can_merge_down = i + 1 < located.sorted.size();
  caps.can_add_line = !room_below(located.sorted, i, frame_duration, timeline_end).refusal;
  return caps;
}

CueEditResult merge_cue_down(std::vector<TextElementInput> elements, std::string_view target_id) {
  LocatedCue located = locate_target_cue(std::move(elements), target_id);
  if (!located.index) return reject_edit(std::move(located.sorted), std::nullopt, "cue_not_found");
  auto& list = located.sorted;
  const std::size_t i = *located.index;
  if (i + 1 >= list.size()) return refuse_target(std::move(located), "next_cue_not_found");

  TextElementInput next = std::move(list[i + 1]);
  TextElementInput& merged = list[i];
  merged.content = join_contents(merged.content, next.content);
  // The merged cue runs to the end of the next one and takes in the pause between them: 1.0 to 3.0
  // joined with 3.5 to 5.0 lasts 4.0.
  merged.duration = std::max(next.end() - merged.start_time, 0.0);
  // Erasing behind position i leaves the merged reference valid for the steps below.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i) + 1);

  // The next cue's clause group joins the merged cue's group, wherever its
  // other members stand in the list.
  if (merged.clause_group_id && next.clause_group_id && *merged.clause_group_id != *next.clause_group_id) {
    const std::string absorbed = *next.clause_group_id;
    const std::string keeper = *merged.clause_group_id;
    for (auto& element : list) {
      if (element.clause_group_id && *element.clause_group_id == absorbed) element.clause_group_id = keeper;
    }
  }
  std::string selection = list[i].id;
  return CueEditResult{true, std::move(list), std::move(selection), std::nullopt};
}

CueEditResult delete_cue(std::vector<TextElementInput> elements, std::string_view target_id) {
  LocatedCue located = locate_target_cue(std::move(elements), target_id);
  if (!located.index) return reject_edit(std::move(located.sorted), std::nullopt, "cue_not_found");
  auto& list = located.sorted;
  const std::size_t i = *located.index;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  std::optional<std::string> selection;
  // After the erase, position i holds the following cue, which becomes the selection. Deleting the
  // last cue selects the new last one, and an emptied list selects nothing.
  if (i < list.size()) {
    selection = list[i].id;
  } else if (!list.empty()) {
    selection = list.back().id;
  }
  return CueEditResult{true, std::move(list), std::move(selection), std::nullopt};
}

}  // namespace tessaline
