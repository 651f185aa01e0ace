/*
 * Writes JSON values as compact text with object members ordered by name, along two routes.
 * serialize_record walks a document tree through write_value and can fail; record_text walks a
 * simdjson view through write_view and returns plain text. Both order a side list of each object's
 * members and leave the source as it was. sort_members instead reorders a tree in place, for
 * callers that go on using the tree.
 */
#include "storage/record_value.hpp"

#include <algorithm>
#include <deque>
#include <vector>

#include "lib/json_text.hpp"
#include "lib/json_write.hpp"

namespace tessaline::storage {
namespace {

using Serializer = nlohmann::detail::serializer<Json>;

// True when the key can stand between quotes without escaping. The cast matters where char is
// signed: a byte such as 0xC3 would otherwise compare as negative. An empty key passes and is
// written as "".
bool plain_key(const std::string& key) {
  return std::all_of(key.begin(), key.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
}

void write_value(const Json& value, Serializer& serializer, std::string& out) {
  if (value.is_object()) {
    // Pointers are sorted instead of members, so the const tree is neither changed nor copied.
    // Strings compare as unsigned bytes: "Z" comes before "a", and "é" after "z".
    std::vector<const Json::object_t::value_type*> members;
    members.reserve(value.size());
    for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
    out.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i != 0) out.push_back(',');
      const std::string& key = members[i]->first;
      if (plain_key(key)) {
        out.push_back('"');
        out += key;
        out.push_back('"');
      } else {
        // Other keys take the serializer's escaping and its strict UTF-8 check, which throws on
        // bad bytes.
        serializer.dump(Json(key), false, false, 0);
      }
      out.push_back(':');
      write_value(members[i]->second, serializer, out);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value) {
      if (!first) out.push_back(',');
      first = false;
      write_value(element, serializer, out);
    }
    out.push_back(']');
  } else {
    serializer.dump(value, false, false, 0);
  }
}

using Member = std::pair<std::string_view, simdjson::dom::element>;

// `scratch` holds one member list per open object, reused across objects.
void write_view(const JsonView& value, std::deque<std::vector<Member>>& scratch, std::size_t depth, JsonWriter& out) {
  switch (value.kind()) {
    case JsonView::Kind::Null:
      out.null();
      return;
    case JsonView::Kind::Boolean:
      out.boolean(value.boolean());
      return;
    case JsonView::Kind::Integer:
      out.number(value.integer());
      return;
    case JsonView::Kind::Unsigned:
      out.number(value.unsigned_integer());
      return;
    case JsonView::Kind::Float:
      out.number(value.number());
      return;
    case JsonView::Kind::String:
      out.string(value.string());
      return;
    case JsonView::Kind::Array:
      out.begin_array();
      for (simdjson::dom::element element : value.array()) write_view(JsonView(element), scratch, depth + 1, out);
      out.end_array();
      return;
    case JsonView::Kind::Object:
      break;
  }
  // Arrays use up a depth without needing a list, so the depth can run ahead by more than one: the
  // object in [[{}]] arrives at depth 2 while scratch is still empty.
  if (scratch.size() <= depth) scratch.resize(depth + 1);
  std::vector<Member>& members = scratch[depth];
  members.clear();
  for (simdjson::dom::key_value_pair member : value.object()) members.emplace_back(member.key, member.value);
  // Byte order of the names; of repeated names the last one, as the parser
  // of the document tree keeps it.
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
  out.begin_object();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Equal names are neighbours now, and all but the last are skipped: {"a":1,"b":2,"a":3} is
    // written as {"a":3,"b":2}.
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    out.key(members[i].first);
    const simdjson::dom::element element = members[i].second;
    write_view(JsonView(element), scratch, depth + 1, out);
  }
  out.end_object();
}

}  // namespace

std::string record_text(const JsonView& value) {
  JsonWriter out;
  std::deque<std::vector<Member>> scratch;  // deque: growing it keeps the open lists in place
  write_view(value, scratch, 0, out);
  return out.take();
}

Result<std::string> serialize_record(const Json& value) {
  // The writer recurses once per level: a value no reader would accept is
  // refused before it can run the stack out.
  if (!json_depth_within(value)) return fail(json_depth_message());
  std::string out;
  try {
    // The adapter appends to the same string that write_value pushes to, so both kinds of output
    // land in order.
    Serializer serializer(nlohmann::detail::output_adapter<char>(out), ' ', nlohmann::detail::error_handler_t::strict);
    write_value(value, serializer, out);
  } catch (const Json::exception& e) {
    // The library puts a tag before its messages: "[json.exception.type_error.316] invalid UTF-8
    // byte" is cut to "invalid UTF-8 byte". A message without "] " is returned whole.
    std::string text = e.what();
    auto end = text.find("] ");
    return fail(end == std::string::npos ? text : text.substr(end + 2));
  }
  return out;
}

// Arrays keep their order, but objects inside them are sorted too. Children are sorted before
// their parent is looked at.
void sort_members(Json& value) {
  if (value.is_array()) {
    for (auto& element : value) sort_members(element);
    return;
  }
  if (!value.is_object()) return;
  auto& object = value.get_ref<Json::object_t&>();
  bool sorted = true;
  // Points at a key inside the object, which stays put because this loop changes member values
  // only.
  const std::string* previous = nullptr;
  for (auto& [key, member] : object) {
    sort_members(member);
    if (previous != nullptr && !(*previous < key)) sorted = false;
    previous = &key;
  }
  if (sorted) return;
  // Names are const inside the object: rebuild it from moved values.
  std::vector<std::pair<std::string, Json>> members;
  members.reserve(object.size());
  for (auto& [key, member] : object) members.emplace_back(key, std::move(member));
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  object.clear();
  // Appends straight to the underlying container. The ordered map's own emplace would compare each
  // name with all those before it, and the names are already known to be distinct.
  auto& storage = static_cast<Json::object_t::Container&>(object);
  for (auto& [key, member] : members) storage.emplace_back(std::move(key), std::move(member));
}

}  // namespace tessaline::storage
