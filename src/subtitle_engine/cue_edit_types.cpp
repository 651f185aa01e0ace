#include "subtitle_engine/cue_edit_types.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tessaline {
namespace {

template <class R>
struct FieldRule {
  std::string_view key;
  bool required;
  Result<void> (*read)(const Json&, R&);
};

template <class R, class T, T R::*member>
Result<void> read_field(const Json& value, R& record) {
  TL_TRY(T read, read_json<T>(value));
  record.*member = std::move(read);
  return {};
}

std::string length_error(std::size_t found, std::string_view record_name, std::size_t expected) {
  return "invalid length " + std::to_string(found) + ", expected struct " + std::string(record_name) + " with " +
         std::to_string(expected) + " elements";
}

// Reads one record in either of its two shapes. In the object shape the known
// keys are read in byte order of their names, whatever order the text had,
// so that of several bad values the one whose key sorts first is reported,
// and every bad value is reported before any missing key.
template <class R, std::size_t N>
Result<R> read_record(const Json& value, std::string_view record_name, const std::array<FieldRule<R>, N>& rules) {
  R record{};
  if (value.is_object()) {
    std::array<std::size_t, N> by_name{};
    for (std::size_t i = 0; i < N; ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::size_t a, std::size_t b) { return rules[a].key < rules[b].key; });

    std::array<const Json*, N> given{};
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string& key = it.key();
      auto slot = std::lower_bound(by_name.begin(), by_name.end(), key,
                                   [&](std::size_t i, const std::string& k) { return rules[i].key < k; });
      if (slot != by_name.end() && rules[*slot].key == key) given[*slot] = &it.value();
    }
    for (std::size_t i : by_name) {
      if (given[i] != nullptr) TL_CHECK(rules[i].read(*given[i], record));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (rules[i].required && given[i] == nullptr) return fail("missing field `" + std::string(rules[i].key) + "`");
    }
    return record;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= value.size()) return fail(length_error(value.size(), record_name, N));
      TL_CHECK(rules[i].read(value[i], record));
    }
    if (value.size() > N) return fail(length_error(value.size(), record_name, N));
    return record;
  }
  return fail(invalid_type(value, "struct " + std::string(record_name)));
}

using P = TransformPositionInput;
const std::array<FieldRule<P>, 2> kPositionRules{{
    {"x", true, read_field<P, double, &P::x>},
    {"y", true, read_field<P, double, &P::y>},
}};

using T = TransformInput;
const std::array<FieldRule<T>, 3> kTransformRules{{
    {"scale", true, read_field<T, double, &T::scale>},
    {"position", true, read_field<T, TransformPositionInput, &T::position>},
    {"rotate", true, read_field<T, double, &T::rotate>},
}};

using E = TextElementInput;
using OptIndex = std::optional<std::uint64_t>;
using OptText = std::optional<std::string>;
const std::array<FieldRule<E>, 21> kElementRules{{
    {"id", true, read_field<E, std::string, &E::id>},
    {"name", true, read_field<E, std::string, &E::name>},
    {"type", true, read_field<E, std::string, &E::type>},
    {"duration", true, read_field<E, double, &E::duration>},
    {"startTime", true, read_field<E, double, &E::start_time>},
    {"trimStart", true, read_field<E, double, &E::trim_start>},
    {"trimEnd", true, read_field<E, double, &E::trim_end>},
    {"content", true, read_field<E, std::string, &E::content>},
    {"fontSize", true, read_field<E, double, &E::font_size>},
    {"fontFamily", true, read_field<E, std::string, &E::font_family>},
    {"color", true, read_field<E, std::string, &E::color>},
    {"backgroundColor", true, read_field<E, std::string, &E::background_color>},
    {"textAlign", true, read_field<E, std::string, &E::text_align>},
    {"fontWeight", true, read_field<E, std::string, &E::font_weight>},
    {"fontStyle", true, read_field<E, std::string, &E::font_style>},
    {"textDecoration", true, read_field<E, std::string, &E::text_decoration>},
    {"transform", true, read_field<E, TransformInput, &E::transform>},
    {"opacity", true, read_field<E, double, &E::opacity>},
    {"sentenceIndex", false, read_field<E, OptIndex, &E::sentence_index>},
    {"clauseGroupIndex", false, read_field<E, OptIndex, &E::clause_group_index>},
    {"clauseGroupId", false, read_field<E, OptText, &E::clause_group_id>},
}};

// Shortest decimal that reads back as the same value; null when not finite.
Json number_json(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

template <class V>
Json optional_json(const std::optional<V>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Result<TransformPositionInput> read_transform_position(const Json& value) {
  return read_record(value, "TransformPositionInput", kPositionRules);
}

Result<TransformInput> read_transform(const Json& value) {
  return read_record(value, "TransformInput", kTransformRules);
}

Result<TextElementInput> read_text_element(const Json& value) {
  return read_record(value, "TextElementInput", kElementRules);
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

Json write_cue_edit_result(CueEditResult&& result) {
  Json elements = Json::array();
  elements.get_ref<Json::array_t&>().reserve(result.elements.size());
  for (const auto& element : result.elements) elements.push_back(write_text_element(element));
  result.elements.clear();
  Json out = Json::object();
  out["ok"] = result.ok;
  out["elements"] = std::move(elements);
  out["nextSelectedElementId"] = optional_json(result.next_selected_element_id);
  out["reason"] = optional_json(result.reason);
  return out;
}

Json write_cue_capabilities(const CueCapabilities& capabilities) {
  Json out = Json::object();
  out["canMergeDown"] = capabilities.can_merge_down;
  out["canAddLine"] = capabilities.can_add_line;
  return out;
}

}  // namespace tessaline
