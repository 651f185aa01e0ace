#include "storage/record_file.hpp"

#include "lib/file_io.hpp"
#include "lib/json_text.hpp"
#include "lib/utf8_text.hpp"
#include "storage/record_value.hpp"

namespace tessaline::storage {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One JSON value with JSON white space around it.
Result<Json> parse_record_text(const std::string& text) {
  // The parser would skip a byte-order mark; a record file never has one.
  if (text.starts_with(kByteOrderMark)) return fail("syntax error at line 1, column 1: unexpected byte-order mark");
  auto value = parse_json_text(text);
  if (!value) return fail(without_json_exception_tag(std::move(value).error()));
  sort_members(*value);
  return value;
}

// The file's bytes as they are; none for a missing file.
Result<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path) {
  auto state = query_file(path);
  if (!state) return fail("Failed to read file: " + os_error_text(state.error()));
  if (*state == FileState::Missing) return std::optional<std::string>{};
  auto text = read_file_bytes(path);
  if (!text) return fail("Failed to read file: " + os_error_text(text.error()));
  return std::optional<std::string>{std::move(text).value()};
}

// A record file's text is valid UTF-8; none when it holds only white space.
Result<bool> check_record_text(const std::string& text) {
  if (!is_valid_utf8(text)) return fail("Failed to read file: stream did not contain valid UTF-8");
  return !is_blank_text(text);
}

// The file's text; none for a missing file or one holding only white space.
Result<std::optional<std::string>> read_record_bytes(const std::filesystem::path& path) {
  TL_TRY(std::optional<std::string> text, read_file_if_present(path));
  if (!text) return text;
  TL_TRY(bool has_value, check_record_text(*text));
  if (!has_value) return std::optional<std::string>{};
  return text;
}

}  // namespace

Result<void> write_json_atomic(const std::filesystem::path& target, const Json& value) {
  auto text = serialize_record(value);
  if (!text) return fail("Failed to serialize JSON: " + text.error());
  return write_file_atomically(target, *text, kJsonWriteMessages);
}

Result<void> write_record_text(const std::filesystem::path& target, const JsonView& value) {
  return write_file_atomically(target, record_text(value), kJsonWriteMessages);
}

Result<std::optional<Json>> read_json_file(const std::filesystem::path& path) {
  TL_TRY(std::optional<std::string> text, read_record_bytes(path));
  if (!text) return std::optional<Json>{};
  auto parsed = parse_record_text(*text);
  if (!parsed) return fail("Failed to parse JSON: " + parsed.error());
  return std::optional<Json>{std::move(parsed).value()};
}

Result<std::optional<std::string>> read_record_text(const std::filesystem::path& path) {
  TL_TRY(std::optional<std::string> text, read_file_if_present(path));
  if (!text) return std::optional<std::string>{};
  // The fast parser checks UTF-8 as it goes, and a text it takes is not
  // blank, so only a text it refuses needs the checks of its own. It reads
  // the file's buffer in place.
  if (!text->starts_with(kByteOrderMark)) {
    if (auto parsed = ParsedJson::parse_in_place(*text)) return std::optional<std::string>{record_text(parsed->root())};
  }
  TL_TRY(bool has_value, check_record_text(*text));
  if (!has_value) return std::optional<std::string>{};
  // Whatever the fast parser does not take, the document tree reads, with
  // its limits and messages.
  auto parsed = parse_record_text(*text);
  if (!parsed) return fail("Failed to parse JSON: " + parsed.error());
  auto sorted = serialize_record(*parsed);
  if (!sorted) return fail("Failed to serialize JSON: " + sorted.error());
  return std::optional<std::string>{std::move(sorted).value()};
}

Result<std::optional<ParsedJson>> parse_record_file(const std::filesystem::path& path) {
  TL_TRY(std::optional<std::string> text, read_file_if_present(path));
  if (!text || text->starts_with(kByteOrderMark)) return std::optional<ParsedJson>{};
  return ParsedJson::parse_in_place(*text);
}

}  // namespace tessaline::storage
