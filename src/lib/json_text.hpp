#pragma once
// Reading JSON text that comes from outside (command arguments, record and
// preference files, backend replies) with one set of limits: nesting is
// refused past kJsonMaxDepth before any value is built, and the whole text
// must be one value with only white space after it (a NUL byte included).
// Every reader of outside JSON, whatever parser it uses, checks
// check_json_depth and reports json_depth_message().
#include <cstddef>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline {

// No stored file or caller nests anywhere near this; the writers and the
// recursive parts of the JSON library stay far from the stack's end.
inline constexpr std::size_t kJsonMaxDepth = 512;

// "JSON nesting deeper than 512 levels"
std::string json_depth_message();

// Scans the text's brackets (strings skipped) without building anything;
// fails with json_depth_message() when arrays and objects nest past the limit.
Result<void> check_json_depth(std::string_view text);

// True when the value's arrays and objects nest at most `limit` deep;
// measured without recursion, so any value may be asked.
bool json_depth_within(const Json& value, std::size_t limit = kJsonMaxDepth);

// The whole text as one JSON value. The error is the parser's message, with
// its "[json.exception...] " tag, or json_depth_message().
Result<Json> parse_json_text(std::string_view text);
// The same, with the parser's callback (to watch keys as they are read).
Result<Json> parse_json_text(std::string_view text, const Json::parser_callback_t& callback);

// The arguments of a command: an empty text is an empty object. Fails with
// "Failed to parse command arguments as JSON", followed by the depth
// message when that was the cause.
Result<Json> parse_command_arguments(std::string_view text);

// A parser message without the JSON library's "[json.exception.<kind>.<id>] " tag.
std::string without_json_exception_tag(std::string message);

}  // namespace tessaline
