/*
 * Builds subtitle elements for the cue tests and takes lists of them apart again for comparison. A
 * test makes its input with cue, runs an edit, then uses the one-field lists to compare ids, texts
 * or times in order. The two predicates cover what such lists cannot: whether a cue kept its
 * styling, and whether an id has the form of a generated one.
 */
#pragma once
// Small builders for cue lists in the cue-editing tests.
#include <optional>
#include <string>
#include <vector>

#include "subtitle_engine/cue_edit_types.hpp"

namespace tessaline::testing {

// A subtitle element as the interface makes one; only the fields the edits
// use vary, the rest carry recognisable values.
inline TextElementInput cue(std::string id, double start, double duration, std::string content,
                            std::optional<std::string> group = std::nullopt) {
  // Related fields get different values, such as trims of 0.25 and 0.5 or positions of 10 and -20,
  // so an edit that swaps them fails carries_style_of.
  TextElementInput e;
  e.id = std::move(id);
  e.name = "Subtitle";
  e.type = "text";
  e.duration = duration;
  e.start_time = start;
  e.trim_start = 0.25;
  e.trim_end = 0.5;
  e.content = std::move(content);
  e.font_size = 48;
  e.font_family = "Arial";
  e.color = "#ffffff";
  e.background_color = "transparent";
  e.text_align = "center";
  e.font_weight = "bold";
  e.font_style = "normal";
  e.text_decoration = "none";
  e.transform = {1.5, {10, -20}, 90};
  e.opacity = 0.8;
  e.sentence_index = 3;
  e.clause_group_index = 4;
  // Without a group argument the cue has no clause group, which is not the same as a group with an
  // empty id.
  e.clause_group_id = std::move(group);
  return e;
}

template <class F>
auto pluck(const std::vector<TextElementInput>& list, F field) {
  // The call inside decltype is not evaluated, so an empty list is fine here. Decay strips
  // references and const, so the result holds its own values.
  std::vector<std::decay_t<decltype(field(list.front()))>> out;
  for (const auto& e : list) out.push_back(field(e));
  return out;
}
inline std::vector<std::string> ids(const std::vector<TextElementInput>& list) {
  return pluck(list, [](const TextElementInput& e) { return e.id; });
}
inline std::vector<std::string> contents(const std::vector<TextElementInput>& list) {
  return pluck(list, [](const TextElementInput& e) { return e.content; });
}
inline std::vector<double> starts(const std::vector<TextElementInput>& list) {
  return pluck(list, [](const TextElementInput& e) { return e.start_time; });
}
inline std::vector<double> durations(const std::vector<TextElementInput>& list) {
  return pluck(list, [](const TextElementInput& e) { return e.duration; });
}

// True when every field other than those the edits change matches `model`.
inline bool carries_style_of(const TextElementInput& e, const TextElementInput& model) {
  // Id, content, start and duration are left out. The clause group is compared, so a cue moved to
  // another group does not pass. Exact comparison of doubles suits values that are copied and not
  // computed.
  return e.name == model.name && e.type == model.type && e.trim_start == model.trim_start &&
         e.trim_end == model.trim_end && e.font_size == model.font_size && e.font_family == model.font_family &&
         e.color == model.color && e.background_color == model.background_color && e.text_align == model.text_align &&
         e.font_weight == model.font_weight && e.font_style == model.font_style &&
         e.text_decoration == model.text_decoration && e.transform.scale == model.transform.scale &&
         e.transform.position.x == model.transform.position.x && e.transform.position.y == model.transform.position.y &&
         e.transform.rotate == model.transform.rotate && e.opacity == model.opacity &&
         e.sentence_index == model.sentence_index && e.clause_group_index == model.clause_group_index &&
         e.clause_group_id == model.clause_group_id;
}

// True for a random version-4 UUID in its 36-character lower-case form.
inline bool is_v4_uuid(const std::string& id) {
  // Has to come first: the fixed positions read below exist only in a string of this length.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Position 14 holds the version digit. Position 19 holds the variant, whose top two bits are 10,
  // which leaves 8, 9, a and b.
  return id[14] == '4' && (id[19] == '8' || id[19] == '9' || id[19] == 'a' || id[19] == 'b');
}

}  // namespace tessaline::testing
