/*
 * Turns raw text into a Json value or a failed result, refusing deep nesting before the parser
 * runs. Text first goes through the bracket scan, and only what passes reaches the parser, whose
 * exceptions become failures here. Command arguments take the same path under their own message. A
 * value that is already built is measured with a work list instead of recursion.
 */
#include "lib/json_text.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaline {

std::string json_depth_message() { return "JSON nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels"; }

Result<void> check_json_depth(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kJsonMaxDepth) return fail(json_depth_message());
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned count. The scan lets it through, and
        // the parser then reports it.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return {};
}

bool json_depth_within(const Json& value, std::size_t limit) {
  // Each node is paired with the number of containers around it. With limit 1, [[1]] fails at the
  // inner array, since 1 + 1 > 1; with limit 2 it passes.
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > limit) return false;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

Result<Json> parse_json_text(std::string_view text) { return parse_json_text(text, nullptr); }

Result<Json> parse_json_text(std::string_view text, const Json::parser_callback_t& callback) {
  TL_CHECK(check_json_depth(text));
  try {
    // The parser stops at a NUL byte as if the text ended there; no JSON
    // text holds one, so it reads as the stray byte it is.
    if (text.find('\0') != std::string_view::npos) {
      std::string copy(text);
      std::replace(copy.begin(), copy.end(), '\0', '\x01');
      return Json::parse(copy, callback);
    }
    return Json::parse(text, callback);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
}

Result<Json> parse_command_arguments(std::string_view text) {
  static constexpr const char* kMessage = "Failed to parse command arguments as JSON";
  if (text.empty()) return Json::object();
  // Scanned here as well as in parse_json_text, so that a depth failure can be told from a syntax
  // error, which gets the bare message.
  if (!check_json_depth(text)) return fail(std::string(kMessage) + ": " + json_depth_message());
  auto parsed = parse_json_text(text);
  if (!parsed) return fail(kMessage);
  return parsed;
}

std::string without_json_exception_tag(std::string message) {
  if (!message.empty() && message.front() == '[') {
    auto end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

}  // namespace tessaline
