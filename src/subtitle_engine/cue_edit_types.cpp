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

template <class R, class T, T R::*member>
Result<void> read_field(const Json& value, R& record) {
  TL_TRY(T read, read_json<T>(value));
  record.*member = std::move(read);
  return {};
}

template <class R, class T, T R::*member>
Result<void> read_field_in_place(const JsonView& value, R& record) {
  return read_json_into(value, record.*member);
}

template <class R, class T, T R::*member>
constexpr FieldRule<R> field(std::string_view key, bool required) {
  return {key, required, read_field<R, T, member>, read_field_in_place<R, T, member>};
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
//
// Each record type has one rule table, so its byte order is worked out once.
// Members are looked up from just after the last one found: texts usually
// list them in the record's own order.
template <class R, std::size_t N>
const std::array<std::size_t, N>& keys_in_byte_order(const std::array<FieldRule<R>, N>& rules) {
  static const std::array<std::size_t, N> order = [&] {
    std::array<std::size_t, N> by_name{};
    for (std::size_t i = 0; i < N; ++i) by_name[i] = i;
    std::sort(by_name.begin(), by_name.end(),
              [&](std::size_t a, std::size_t b) { return rules[a].key < rules[b].key; });
    return by_name;
  }();
  return order;
}

template <class R, std::size_t N, class V>
Result<R> read_record(const V& value, std::string_view record_name, const std::array<FieldRule<R>, N>& rules) {
  R record{};
  if (value.is_object()) {
    const std::array<std::size_t, N>& by_name = keys_in_byte_order(rules);
    std::array<std::optional<Held<V>>, N> given{};
    std::size_t hint = 0;
    for_each_member(value, [&](std::string_view key, const V& member) {
      for (std::size_t step = 0; step < N; ++step) {
        const std::size_t i = (hint + step) % N;
        if (rules[i].key.size() == key.size() && rules[i].key == key) {
          given[i] = hold(member);
          hint = i + 1;
          return;
        }
      }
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

// The usual case, an object with every value good: each known member is read
// straight into the record as the text lists it (members are looked up from
// just after the last one found, as texts usually follow the record's own
// order) into the default-made record. False on a bad value, a missing
// required key or a repeated one, after which the record is read again by
// read_record, which decides what is reported and which of repeated keys
// counts.
template <class R, std::size_t N>
bool read_members_in_text_order(const JsonView& value, const std::array<FieldRule<R>, N>& rules, R& record) {
  static_assert(N <= 64);
  static const std::uint64_t required = [&] {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (rules[i].required) mask |= std::uint64_t{1} << i;
    }
    return mask;
  }();
  std::uint64_t seen = 0;
  std::size_t hint = 0;
  for (auto member : value.object()) {
    const std::string_view key = member.key;
    std::size_t i = hint;
    std::size_t step = 0;
    for (; step < N; ++step) {
      if (rules[i].key == key) break;
      i = i + 1 == N ? 0 : i + 1;
    }
    if (step == N) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((seen & bit) != 0 || !rules[i].read_view(JsonView(member.value), record)) return false;
    seen |= bit;
    hint = i + 1 == N ? 0 : i + 1;
  }
  return (seen & required) == required;
}

template <class R, std::size_t N>
Result<void> read_record_into(const JsonView& value, std::string_view record_name,
                              const std::array<FieldRule<R>, N>& rules, R& record) {
  if (value.is_object() && read_members_in_text_order(value, rules, record)) return {};
  TL_TRY(R read, read_record(value, record_name, rules));
  record = std::move(read);
  return {};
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
  TransformPositionInput position;
  TL_CHECK(read_transform_position_into(value, position));
  return position;
}
Result<void> read_transform_position_into(const JsonView& value, TransformPositionInput& position) {
  return read_record_into(value, "TransformPositionInput", kPositionRules, position);
}

Result<TransformInput> read_transform(const Json& value) {
  return read_record(value, "TransformInput", kTransformRules);
}
Result<TransformInput> read_transform(const JsonView& value) {
  TransformInput transform;
  TL_CHECK(read_transform_into(value, transform));
  return transform;
}
Result<void> read_transform_into(const JsonView& value, TransformInput& transform) {
  return read_record_into(value, "TransformInput", kTransformRules, transform);
}

Result<TextElementInput> read_text_element(const Json& value) {
  return read_record(value, "TextElementInput", kElementRules);
}
Result<TextElementInput> read_text_element(const JsonView& value) {
  TextElementInput element;
  TL_CHECK(read_text_element_into(value, element));
  return element;
}
Result<void> read_text_element_into(const JsonView& value, TextElementInput& element) {
  return read_record_into(value, "TextElementInput", kElementRules, element);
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
  // Thousands of these make one reply: the fixed keys go in as literals.
  std::string& s = out.raw_value();
  auto text = [&](std::string_view key, std::string_view value) {
    s.append(key);
    append_json_string(s, value);
  };
  auto number = [&](std::string_view key, double value) {
    s.append(key);
    append_json_number(s, value);
  };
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
  number(R"(,"transform":{"scale":)", e.transform.scale);
  number(R"(,"position":{"x":)", e.transform.position.x);
  number(R"(,"y":)", e.transform.position.y);
  number(R"(},"rotate":)", e.transform.rotate);
  number(R"(},"opacity":)", e.opacity);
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
  s.push_back('}');
}

std::string write_cue_edit_result_text(const CueEditResult& result) {
  JsonWriter out;
  // Room for the whole reply up front, so the text is never moved while it
  // grows: keys, punctuation and ten numbers at their longest, and the
  // strings unescaped (an escaped one may still make it grow).
  std::size_t estimate = 128 + (result.next_selected_element_id ? result.next_selected_element_id->size() : 0);
  for (const auto& e : result.elements) {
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
  return out.take();
}

Json write_cue_capabilities(const CueCapabilities& capabilities) {
  Json out = Json::object();
  out["canMergeDown"] = capabilities.can_merge_down;
  out["canAddLine"] = capabilities.can_add_line;
  return out;
}

}  // namespace tessaline
