#include "storage/record_value.hpp"

#include <algorithm>
#include <vector>

#include "lib/json_text.hpp"

namespace tessaline::storage {
namespace {

using Serializer = nlohmann::detail::serializer<Json>;

bool plain_key(const std::string& key) {
  return std::all_of(key.begin(), key.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
}

void write_value(const Json& value, Serializer& serializer, std::string& out) {
  if (value.is_object()) {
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

}  // namespace

Result<std::string> serialize_record(const Json& value) {
  // The writer recurses once per level: a value no reader would accept is
  // refused before it can run the stack out.
  if (!json_depth_within(value)) return fail(json_depth_message());
  std::string out;
  try {
    Serializer serializer(nlohmann::detail::output_adapter<char>(out), ' ', nlohmann::detail::error_handler_t::strict);
    write_value(value, serializer, out);
  } catch (const Json::exception& e) {
    std::string text = e.what();
    auto end = text.find("] ");
    return fail(end == std::string::npos ? text : text.substr(end + 2));
  }
  return out;
}

void sort_members(Json& value) {
  if (value.is_array()) {
    for (auto& element : value) sort_members(element);
    return;
  }
  if (!value.is_object()) return;
  auto& object = value.get_ref<Json::object_t&>();
  bool sorted = true;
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
  auto& storage = static_cast<Json::object_t::Container&>(object);
  for (auto& [key, member] : members) storage.emplace_back(std::move(key), std::move(member));
}

}  // namespace tessaline::storage
