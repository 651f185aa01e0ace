/*
 * Converts cue edit records between JSON and their structs. Reading goes through one template: it
 * opens the value with the record's key list, lets the read_fields overload for that type fill the
 * struct, and takes the outcome from finish(). Writing has two routes, one building a Json tree
 * and one appending text directly for large replies. Both routes use the same key names as the
 * readers, so a field that is added or renamed has to be changed in the key list, in read_fields
 * and in both writers.
 */
#include "subtitle_engine/cue_edit_types.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace tessaline {
namespace {

// The records' keys in field order. They are read with open_all: of several
// bad values the one whose key sorts first is reported, and every bad value
// before any missing key.
constexpr std::array<std::string_view, 2> kPositionKeys = {"x", "y"};
constexpr std::array<std::string_view, 3> kTransformKeys = {"scale", "position", "rotate"};
// The array length is part of the type and is deduced by the reading templates, so it must be
// raised along with a new key.
constexpr std::array<std::string_view, 21> kElementKeys = {
    "id",        "name",           "type",       "duration", "startTime",       "trimStart",        "trimEnd",
    "content",   "fontSize",       "fontFamily", "color",    "backgroundColor", "textAlign",        "fontWeight",
    "fontStyle", "textDecoration", "transform",  "opacity",  "sentenceIndex",   "clauseGroupIndex", "clauseGroupId"};

// The read_fields overloads are picked by the record type in read_record_into. They return
// nothing: whether the fields were good is known only from finish() afterwards.
void read_fields(RecordReader& r, TransformPositionInput& p) {
  r.read_into("x", p.x);
  r.read_into("y", p.y);
}

void read_fields(RecordReader& r, TransformInput& t) {
  r.read_into("scale", t.scale);
  r.read_into("position", t.position);
  r.read_into("rotate", t.rotate);
}

void read_fields(RecordReader& r, TextElementInput& e) {
  r.read_into("id", e.id);
  r.read_into("name", e.name);
  r.read_into("type", e.type);
  r.read_into("duration", e.duration);
  r.read_into("startTime", e.start_time);
  r.read_into("trimStart", e.trim_start);
  r.read_into("trimEnd", e.trim_end);
  r.read_into("content", e.content);
  r.read_into("fontSize", e.font_size);
  r.read_into("fontFamily", e.font_family);
  r.read_into("color", e.color);
  r.read_into("backgroundColor", e.background_color);
  r.read_into("textAlign", e.text_align);
  r.read_into("fontWeight", e.font_weight);
  r.read_into("fontStyle", e.font_style);
  r.read_into("textDecoration", e.text_decoration);
  r.read_into("transform", e.transform);
  r.read_into("opacity", e.opacity);
  r.read_into("sentenceIndex", e.sentence_index);
  r.read_into("clauseGroupIndex", e.clause_group_index);
  r.read_into("clauseGroupId", e.clause_group_id);
}

// V is Json or JsonView, so both sources follow the same rules. The fields go straight into the
// caller's record, with no copy to restore, so callers should not count on an unchanged record
// after a failure.
template <class V, class R, std::size_t N>
Result<void> read_record_into(const V& value, std::string_view name, const std::array<std::string_view, N>& keys,
                              R& record) {
  TL_TRY(RecordReader r, RecordReader::open_all(value, name, keys));
  read_fields(r, record);
  return r.finish();
}

// A record read on its own starts from its defaults.
template <class R, class V, std::size_t N>
Result<R> read_new_record(const V& value, std::string_view name, const std::array<std::string_view, N>& keys) {
  R record{};
  TL_CHECK(read_record_into(value, name, keys, record));
  return record;
}

// Shortest decimal that reads back as the same value; null when not finite.
Json number_json(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// An absent value becomes null instead of dropping the key, so the written records have the same
// keys whether or not their optional fields are set.
template <class V>
Json optional_json(const std::optional<V>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Result<TransformPositionInput> read_transform_position(const Json& value) {
  return read_new_record<TransformPositionInput>(value, "TransformPositionInput", kPositionKeys);
}
Result<TransformPositionInput> read_transform_position(const JsonView& value) {
  return read_new_record<TransformPositionInput>(value, "TransformPositionInput", kPositionKeys);
}
// Works on the record as the caller left it, whereas read_transform_position begins with a fresh
// one. A reused record should be reset first if old values must not remain.
Result<void> read_transform_position_into(const JsonView& value, TransformPositionInput& position) {
  return read_record_into(value, "TransformPositionInput", kPositionKeys, position);
}

Result<TransformInput> read_transform(const Json& value) {
  return read_new_record<TransformInput>(value, "TransformInput", kTransformKeys);
}
Result<TransformInput> read_transform(const JsonView& value) {
  return read_new_record<TransformInput>(value, "TransformInput", kTransformKeys);
}
Result<void> read_transform_into(const JsonView& value, TransformInput& transform) {
  return read_record_into(value, "TransformInput", kTransformKeys, transform);
}

Result<TextElementInput> read_text_element(const Json& value) {
  return read_new_record<TextElementInput>(value, "TextElementInput", kElementKeys);
}
Result<TextElementInput> read_text_element(const JsonView& value) {
  return read_new_record<TextElementInput>(value, "TextElementInput", kElementKeys);
}
Result<void> read_text_element_into(const JsonView& value, TextElementInput& element) {
  return read_record_into(value, "TextElementInput", kElementKeys, element);
}

Result<std::vector<TextElementInput>> read_text_element_list(const Json& value) {
  return read_json<std::vector<TextElementInput>>(value);
}

Json write_transform_position(const TransformPositionInput& position) {
  Json out = Json::object();
  out["x"] = number_json(position.x);
  out["y"] = number_json(position.y);
  return out;
}

Json write_transform(const TransformInput& transform) {
  Json out = Json::object();
  out["scale"] = number_json(transform.scale);
  out["position"] = write_transform_position(transform.position);
  out["rotate"] = number_json(transform.rotate);
  return out;
}

// Builds the tree form of an element. The JsonWriter overload below spells out the same keys by
// hand, including the nested transform, and has to stay in step with this one.
Json write_text_element(const TextElementInput& e) {
  Json out = Json::object();
  out["id"] = e.id;
  out["name"] = e.name;
  out["type"] = e.type;
  out["duration"] = number_json(e.duration);
  out["startTime"] = number_json(e.start_time);
  out["trimStart"] = number_json(e.trim_start);
  out["trimEnd"] = number_json(e.trim_end);
  out["content"] = e.content;
  out["fontSize"] = number_json(e.font_size);
  out["fontFamily"] = e.font_family;
  out["color"] = e.color;
  out["backgroundColor"] = e.background_color;
  out["textAlign"] = e.text_align;
  out["fontWeight"] = e.font_weight;
  out["fontStyle"] = e.font_style;
  out["textDecoration"] = e.text_decoration;
  out["transform"] = write_transform(e.transform);
  out["opacity"] = number_json(e.opacity);
  out["sentenceIndex"] = optional_json(e.sentence_index);
  out["clauseGroupIndex"] = optional_json(e.clause_group_index);
  out["clauseGroupId"] = optional_json(e.clause_group_id);
  return out;
}

// Consumes the result: after the call the caller's element list is empty.
Json write_cue_edit_result(CueEditResult&& result) {
  Json elements = Json::array();
  // Reserving on the underlying array keeps push_back from moving the elements already built as
  // the list grows.
  elements.get_ref<Json::array_t&>().reserve(result.elements.size());
  for (const auto& element : result.elements) elements.push_back(write_text_element(element));
  // The elements have been copied into the tree by now, so their strings can be freed before the
  // outer object is built. The other members are still read below and must stay intact.
  result.elements.clear();
  Json out = Json::object();
  out["ok"] = result.ok;
  out["elements"] = std::move(elements);
  out["nextSelectedElementId"] = optional_json(result.next_selected_element_id);
  out["reason"] = optional_json(result.reason);
  return out;
}

// Appends one complete JSON object to the writer's own buffer. Nothing past raw_value() checks the
// structure, so the literals themselves must supply each brace and comma.
void write_text_element(JsonWriter& out, const TextElementInput& e) {
  // Thousands of these make one reply: the fixed keys go in as literals.
  std::string& s = out.raw_value();
  // Keys are appended as they are and only the value is escaped, so a key has to be a literal that
  // already holds its quotes, its colon and the comma before it.
  auto text = [&](std::string_view key, std::string_view value) {
    s.append(key);
    append_json_string(s, value);
  };
  auto number = [&](std::string_view key, double value) {
    s.append(key);
    append_json_number(s, value);
  };
  // The first key opens the object and has no leading comma; the later ones all begin with a comma
  // or a closing brace. A field put in front of this one would have to take over the opening
  // brace.
  text(R"({"id":)", e.id);
  text(R"(,"name":)", e.name);
  text(R"(,"type":)", e.type);
  number(R"(,"duration":)", e.duration);
  number(R"(,"startTime":)", e.start_time);
  number(R"(,"trimStart":)", e.trim_start);
  number(R"(,"trimEnd":)", e.trim_end);
  text(R"(,"content":)", e.content);
  number(R"(,"fontSize":)", e.font_size);
  text(R"(,"fontFamily":)", e.font_family);
  text(R"(,"color":)", e.color);
  text(R"(,"backgroundColor":)", e.background_color);
  text(R"(,"textAlign":)", e.text_align);
  text(R"(,"fontWeight":)", e.font_weight);
  text(R"(,"fontStyle":)", e.font_style);
  text(R"(,"textDecoration":)", e.text_decoration);
  // The nested objects are opened and closed inside the key literals, so these five calls must
  // keep their order. Scale 2.5, position 0.5 and 1.5, rotate 7.5 and opacity 0.5 give
  // ,"transform":{"scale":2.5,"position":{"x":0.5,"y":1.5},"rotate":7.5},"opacity":0.5 with both
  // inner objects closed.
  number(R"(,"transform":{"scale":)", e.transform.scale);
  number(R"(,"position":{"x":)", e.transform.position.x);
  number(R"(,"y":)", e.transform.position.y);
  number(R"(},"rotate":)", e.transform.rotate);
  number(R"(},"opacity":)", e.opacity);
  // Takes whole numbers apart from the number lambda, so a large index is not rounded through a
  // double, and an empty one is written as null.
  auto index = [&](std::string_view key, const std::optional<std::uint64_t>& value) {
    s.append(key);
    if (value) {
      append_json_number(s, *value);
    } else {
      s.append("null");
    }
  };
  index(R"(,"sentenceIndex":)", e.sentence_index);
  index(R"(,"clauseGroupIndex":)", e.clause_group_index);
  s.append(R"(,"clauseGroupId":)");
  if (e.clause_group_id) {
    append_json_string(s, *e.clause_group_id);
  } else {
    s.append("null");
  }
  // Matches the brace opened by the "id" literal.
  s.push_back('}');
}

// Text counterpart of write_cue_edit_result with the same four keys. It leaves the result
// unchanged and builds no tree in between.
std::string write_cue_edit_result_text(const CueEditResult& result) {
  JsonWriter out;
  // Room for the whole reply up front, so the text is never moved while it
  // grows: keys, punctuation and ten numbers at their longest, and the
  // strings unescaped (an escaped one may still make it grow).
  std::size_t estimate = 128 + (result.next_selected_element_id ? result.next_selected_element_id->size() : 0);
  for (const auto& e : result.elements) {
    // An element with 40 bytes of strings adds 640, so a thousand of them reserve 640,128 bytes
    // with the fixed 128. A new string field should be counted here too; leaving it out costs a
    // reallocation, not a wrong reply.
    estimate += 600 + e.id.size() + e.name.size() + e.type.size() + e.content.size() + e.font_family.size() +
                e.color.size() + e.background_color.size() + e.text_align.size() + e.font_weight.size() +
                e.font_style.size() + e.text_decoration.size() + (e.clause_group_id ? e.clause_group_id->size() : 0);
  }
  out.reserve(estimate);
  out.begin_object();
  out.key("ok").boolean(result.ok);
  out.key("elements").begin_array();
  for (const auto& element : result.elements) write_text_element(out, element);
  out.end_array();
  out.key("nextSelectedElementId");
  if (result.next_selected_element_id) {
    out.string(*result.next_selected_element_id);
  } else {
    out.null();
  }
  out.key("reason");
  if (result.reason) {
    out.string(*result.reason);
  } else {
    out.null();
  }
  out.end_object();
  // Take the text only after end_object(), when the closing brace is in place.
  return out.take();
}

// Both flags are written even when false, so a reader need not give a missing key a meaning.
Json write_cue_capabilities(const CueCapabilities& capabilities) {
  Json out = Json::object();
  out["canMergeDown"] = capabilities.can_merge_down;
  out["canAddLine"] = capabilities.can_add_line;
  return out;
}

}  // namespace tessaline
