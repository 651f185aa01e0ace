#include "storage/record_file.hpp"

#include "lib/file_io.hpp"
#include "lib/json_text.hpp"
#include "lib/utf8_text.hpp"
#include "storage/record_value.hpp"

namespace tessaline::storage {
namespace {

// One JSON value with JSON white space around it.
Result<Json> parse_record_text(const std::string& text) {
  // The parser would skip a byte-order mark; a record file never has one.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("syntax error at line 1, column 1: unexpected byte-order mark");
  auto value = parse_json_text(text);
  if (!value) return fail(without_json_exception_tag(std::move(value).error()));
  sort_members(*value);
  return value;
}

}  // namespace

Result<void> write_json_atomic(const std::filesystem::path& target, const Json& value) {
  auto text = serialize_record(value);
  if (!text) return fail("Failed to serialize JSON: " + text.error());
  return write_file_atomically(target, *text, kJsonWriteMessages);
}

Result<std::optional<Json>> read_json_file(const std::filesystem::path& path) {
  auto state = query_file(path);
  if (!state) return fail("Failed to read file: " + os_error_text(state.error()));
  if (*state == FileState::Missing) return std::optional<Json>{};
  auto text = read_file_bytes(path);
  if (!text) return fail("Failed to read file: " + os_error_text(text.error()));
  if (!is_valid_utf8(*text)) return fail("Failed to read file: stream did not contain valid UTF-8");
  if (is_blank_text(*text)) return std::optional<Json>{};
  auto parsed = parse_record_text(*text);
  if (!parsed) return fail("Failed to parse JSON: " + parsed.error());
  return std::optional<Json>{std::move(parsed).value()};
}

}  // namespace tessaline::storage
