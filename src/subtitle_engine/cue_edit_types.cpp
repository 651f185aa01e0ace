#include "subtitle_engine/cue_edit_types.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <type_traits>

namespace tessaline {
namespace {

template <class R>
struct FieldRule {
  std::string_view key;
  bool required;
  Result<void> (*read)(const Json&, R&);
  Result<void> (*read_view)(const JsonView&, R&);
};

template <class R, class T, T R::*member, class V>
Result<void> read_field(const V& value, R& record) {
  TL_TRY(T read, read_json<T>(value));
  record.*member = std::move(read);
  return {};
}

template <class R, class T, T R::*member>
constexpr FieldRule<R> field(std::string_view key, bool required) {
  return {key, required, read_field<R, T, member, Json>, read_field<R, T, member, JsonView>};
}

template <class R>
Result<void> read_with(const FieldRule<R>& rule, const Json& value, R& record) {
  return rule.read(value, record);
}
template <class R>
Result<void> read_with(const FieldRule<R>& rule, const JsonView& value, R& record) {
  return rule.read_view(value, record);
}

// How a member found in an object is held until its turn: a view is a small
// value, a document node is referred to.
template <class V>
using Held = std::conditional_t<std::is_same_v<V, Json>, const Json*, JsonView>;
inline const Json* hold(const Json& value) { return &value; }
inline JsonView hold(const JsonView& value) { return value; }
inline const Json& held(const Json* value) { return *value; }
inline const JsonView& held(const JsonView& value) { return value; }

std::string length_error(std::size_t found, std::string_view record_name, std::size_t expected) {
  return "invalid length " + std::to_string(found) + ", expected struct " + std::string(record_name) + " with " +
         std::to_string(expected) + " elements";
}

template <class F>
void for_each_member(const Json& value, F&& visit) {
  for (auto it = value.begin(); it != value.end(); ++it) visit(std::string_view(it.key()), it.value());
}
template <class F>
void for_each_member(const JsonView& value, F&& visit) {
  for (auto member : value.object()) visit(member.key, JsonView(member.value));
}

template <class F>
void for_each_item(const Json& value, F&& visit) {
  for (const auto& item : value) visit(item);
}
template <class F>
void for_each_item(const JsonView& value, F&& visit) {
  for (auto item : value.array()) visit(JsonView(item));
}

// Reads one record in either of its two shapes. In the object shape the known
// keys are read in byte order of their names, whatever order the text had,
// so that of several bad values the one whose key sorts first is reported,
// and every bad value is reported before any missing key.
template <class R, std::size_t N, class V>
Result<R> read_record(const V& value, std::string_view record_name, const std::array<FieldRule<R>, N>& rules) {
  R record{};
  if (value.is_object()) {
    std::array<std::size_t, N> by_name{};
    for (std::size_t i = 0; i < N; ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::size_t a, std::size_t b) { return rules[a].key < rules[b].key; });

    std::array<std::optional<Held<V>>, N> given{};
    for_each_member(value, [&](std::string_view key, const V& member) {
      auto slot = std::lower_bound(by_name.begin(), by_name.end(), key,
                                   [&](std::size_t i, std::string_view k) { return rules[i].key < k; });
      if (slot != by_name.end() && rules[*slot].key == key) given[*slot] = hold(member);
    });
    for (std::size_t i : by_name) {
      if (given[i]) TL_CHECK(read_with(rules[i], held(*given[i]), record));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (rules[i].required && !given[i]) return fail("missing field `" + std::string(rules[i].key) + "`");
    }
    return record;
  }
  if (value.is_array()) {
    const std::size_t size = value.size();
    std::size_t i = 0;
    Result<void> status;
    for_each_item(value, [&](const V& item) {
      if (status && i < N) status = read_with(rules[i], item, record);
      ++i;
    });
    TL_CHECK(status);
    if (size != N) return fail(length_error(size, record_name, N));
    return record;
  }
  return fail(invalid_type(value, "struct " + std::string(record_name)));
}

using P = TransformPositionInput;
const std::array<FieldRule<P>, 2> kPositionRules{{
    field<P, double, &P::x>("x", true),
    field<P, double, &P::y>("y", true),
}};

using T = TransformInput;
const std::array<FieldRule<T>, 3> kTransformRules{{
    field<T, double, &T::scale>("scale", true),
    field<T, TransformPositionInput, &T::position>("position", true),
    field<T, double, &T::rotate>("rotate", true),
}};

using E = TextElementInput;
using OptIndex = std::optional<std::uint64_t>;
using OptText = std::optional<std::string>;
const std::array<FieldRule<E>, 21> kElementRules{{
    field<E, std::string, &E::id>("id", true),
    field<E, std::string, &E::name>("name", true),
    field<E, std::string, &E::type>("type", true),
    field<E, double, &E::duration>("duration", true),
    field<E, double, &E::start_time>("startTime", true),
    field<E, double, &E::trim_start>("trimStart", true),
    field<E, double, &E::trim_end>("trimEnd", true),
    field<E, std::string, &E::content>("content", true),
    field<E, double, &E::font_size>("fontSize", true),
    field<E, std::string, &E::font_family>("fontFamily", true),
    field<E, std::string, &E::color>("color", true),
    field<E, std::string, &E::background_color>("backgroundColor", true),
    field<E, std::string, &E::text_align>("textAlign", true),
    field<E, std::string, &E::font_weight>("fontWeight", true),
    field<E, std::string, &E::font_style>("fontStyle", true),
    field<E, std::string, &E::text_decoration>("textDecoration", true),
    field<E, TransformInput, &E::transform>("transform", true),
    field<E, double, &E::opacity>("opacity", true),
    field<E, OptIndex, &E::sentence_index>("sentenceIndex", false),
    field<E, OptIndex, &E::clause_group_index>("clauseGroupIndex", false),
    field<E, OptText, &E::clause_group_id>("clauseGroupId", false),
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
Result<TransformPositionInput> read_transform_position(const JsonView& value) {
  return read_record(value, "TransformPositionInput", kPositionRules);
}

Result<TransformInput> read_transform(const Json& value) {
  return read_record(value, "TransformInput", kTransformRules);
}
Result<TransformInput> read_transform(const JsonView& value) {
  return read_record(value, "TransformInput", kTransformRules);
}

Result<TextElementInput> read_text_element(const Json& value) {
  return read_record(value, "TextElementInput", kElementRules);
}
Result<TextElementInput> read_text_element(const JsonView& value) {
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

void write_text_element(JsonWriter& out, const TextElementInput& e) {
  auto optional_string = [&](const std::optional<std::string>& value) {
    if (value) {
      out.string(*value);
    } else {
      out.null();
    }
  };
  auto optional_index = [&](const std::optional<std::uint64_t>& value) {
    if (value) {
      out.number(*value);
    } else {
      out.null();
    }
  };
  out.begin_object();
  out.key("id").string(e.id);
  out.key("name").string(e.name);
  out.key("type").string(e.type);
  out.key("duration").number(e.duration);
  out.key("startTime").number(e.start_time);
  out.key("trimStart").number(e.trim_start);
  out.key("trimEnd").number(e.trim_end);
  out.key("content").string(e.content);
  out.key("fontSize").number(e.font_size);
  out.key("fontFamily").string(e.font_family);
  out.key("color").string(e.color);
  out.key("backgroundColor").string(e.background_color);
  out.key("textAlign").string(e.text_align);
  out.key("fontWeight").string(e.font_weight);
  out.key("fontStyle").string(e.font_style);
  out.key("textDecoration").string(e.text_decoration);
  out.key("transform").begin_object();
  out.key("scale").number(e.transform.scale);
  out.key("position").begin_object();
  out.key("x").number(e.transform.position.x);
  out.key("y").number(e.transform.position.y);
  out.end_object();
  out.key("rotate").number(e.transform.rotate);
  out.end_object();
  out.key("opacity").number(e.opacity);
  out.key("sentenceIndex");
  optional_index(e.sentence_index);
  out.key("clauseGroupIndex");
  optional_index(e.clause_group_index);
  out.key("clauseGroupId");
  optional_string(e.clause_group_id);
  out.end_object();
}

std::string write_cue_edit_result_text(const CueEditResult& result) {
  JsonWriter out;
  std::size_t estimate = 64;
  for (const auto& e : result.elements) estimate += 400 + e.content.size() + e.id.size() + e.name.size();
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
  return out.take();
}

Json write_cue_capabilities(const CueCapabilities& capabilities) {
  Json out = Json::object();
  out["canMergeDown"] = capabilities.can_merge_down;
  out["canAddLine"] = capabilities.can_add_line;
  return out;
}

}  // namespace tessaline
