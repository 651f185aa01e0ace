#pragma once
// A subtitle element as the interface keeps it on the timeline: the cue's
// own values with the interface's caption style, including style keys the
// element record does not hold.
#include <string>

#include "lib/json.hpp"

namespace tessaline::testing {

// The values that differ from one element to the next.
struct ElementValues {
  std::string id;
  std::string name;
  Json start_time;
  Json duration;
  std::string content;
  Json sentence_index;
  Json clause_group_index;
  Json clause_group_id;
};

inline Json interface_text_element(const ElementValues& v) {
  return {{"id", v.id},
          {"name", v.name},
          {"type", "text"},
          {"startTime", v.start_time},
          {"duration", v.duration},
          {"trimStart", 0},
          {"trimEnd", 0},
          {"content", v.content},
          {"fontSize", 42},
          {"fontFamily", "Arial"},
          {"color", "#ffffff"},
          {"backgroundColor", "transparent"},
          {"textAlign", "center"},
          {"fontWeight", "bold"},
          {"fontStyle", "normal"},
          {"textDecoration", "none"},
          {"transform", {{"scale", 1}, {"position", {{"x", 0}, {"y", 0.8}}}, {"rotate", 0}}},
          {"opacity", 1},
          {"strokeColor", "#000000"},
          {"strokeWidth", 2},
          {"maxWidth", 900},
          {"sentenceIndex", v.sentence_index},
          {"clauseGroupIndex", v.clause_group_index},
          {"clauseGroupId", v.clause_group_id}};
}

}  // namespace tessaline::testing
