#pragma once
// The timeline's text elements as the cue-editing commands receive them, and
// the two answers those commands give. Elements are plain values: every field
// that the edits do not use is carried through unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.hpp"
#include "lib/json_read.hpp"
#include "lib/json_write.hpp"
#include "lib/result.hpp"

namespace tessaline {

struct TransformPositionInput {
  double x = 0.0;
  double y = 0.0;
};

struct TransformInput {
  double scale = 0.0;
  TransformPositionInput position;
  double rotate = 0.0;
};

// Field order is the order of the positional form and of the written object.
struct TextElementInput {
  std::string id;
  std::string name;
  std::string type;
  double duration = 0.0;
  double start_time = 0.0;
  double trim_start = 0.0;
  double trim_end = 0.0;
  std::string content;
  double font_size = 0.0;
  std::string font_family;
  std::string color;
  std::string background_color;
  std::string text_align;
  std::string font_weight;
  std::string font_style;
  std::string text_decoration;
  TransformInput transform;
  double opacity = 0.0;
  std::optional<std::uint64_t> sentence_index;
  std::optional<std::uint64_t> clause_group_index;
  std::optional<std::string> clause_group_id;

  double end() const { return start_time + duration; }
};

struct CueEditResult {
  bool ok = false;
  std::vector<TextElementInput> elements;
  std::optional<std::string> next_selected_element_id;
  std::optional<std::string> reason;
};

struct CueCapabilities {
  bool can_merge_down = false;
  bool can_add_line = false;
};

// Reading accepts an object (keys visited in byte order, unknown keys skipped,
// wrong values reported before missing keys) or an array of exactly the
// record's field count. Errors carry the JSON reader's wording.
Result<TransformPositionInput> read_transform_position(const Json& value);
Result<TransformInput> read_transform(const Json& value);
Result<TextElementInput> read_text_element(const Json& value);
Result<TransformPositionInput> read_transform_position(const JsonView& value);
Result<TransformInput> read_transform(const JsonView& value);
Result<TextElementInput> read_text_element(const JsonView& value);
// The same reading into a default-made record, which may be left partly
// filled when the reading fails.
Result<void> read_transform_position_into(const JsonView& value, TransformPositionInput& position);
Result<void> read_transform_into(const JsonView& value, TransformInput& transform);
Result<void> read_text_element_into(const JsonView& value, TextElementInput& element);
Result<std::vector<TextElementInput>> read_text_element_list(const Json& value);

// Writing gives objects with every key present, in field order.
Json write_transform_position(const TransformPositionInput& position);
Json write_transform(const TransformInput& transform);
Json write_text_element(const TextElementInput& element);
Json write_cue_edit_result(CueEditResult&& result);
// The same text as write_cue_edit_result(...).dump(), written directly.
void write_text_element(JsonWriter& out, const TextElementInput& element);
std::string write_cue_edit_result_text(const CueEditResult& result);
Json write_cue_capabilities(const CueCapabilities& capabilities);

template <>
struct JsonRead<TransformPositionInput> {
  static Result<TransformPositionInput> read(const Json& v) { return read_transform_position(v); }
  static Result<TransformPositionInput> read(const JsonView& v) { return read_transform_position(v); }
  static Result<void> read_into(const JsonView& v, TransformPositionInput& out) {
    return read_transform_position_into(v, out);
  }
};
template <>
struct JsonRead<TransformInput> {
  static Result<TransformInput> read(const Json& v) { return read_transform(v); }
  static Result<TransformInput> read(const JsonView& v) { return read_transform(v); }
  static Result<void> read_into(const JsonView& v, TransformInput& out) { return read_transform_into(v, out); }
};
template <>
struct JsonRead<TextElementInput> {
  static Result<TextElementInput> read(const Json& v) { return read_text_element(v); }
  static Result<TextElementInput> read(const JsonView& v) { return read_text_element(v); }
  static Result<void> read_into(const JsonView& v, TextElementInput& out) { return read_text_element_into(v, out); }
};

}  // namespace tessaline
