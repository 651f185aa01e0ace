#pragma once
// Record files: compact JSON written atomically, read whole.
#include <filesystem>
#include <optional>

#include "lib/json.hpp"
#include "lib/json_view.hpp"
#include "lib/result.hpp"

namespace tessaline::storage {

// Serialises compactly, members in byte order, and replaces `target`
// atomically through a temporary file of its own ("<name>.json.<hex>.tmp").
Result<void> write_json_atomic(const std::filesystem::path& target, const Json& value);

// The same file bytes as write_json_atomic(target, value.to_json()), with no
// document tree in between.
Result<void> write_record_text(const std::filesystem::path& target, const JsonView& value);

// No value for a missing file or one holding only white space. Any other
// failure to query or read the file is an error, never "no value". Members
// of the value come back in byte order.
Result<std::optional<Json>> read_json_file(const std::filesystem::path& path);

// As read_json_file, the value's compact text (what a reply of it holds),
// written straight from the parser's tape when the fast parser takes it.
Result<std::optional<std::string>> read_record_text(const std::filesystem::path& path);

// The record's value parsed where the file's bytes lie, when the fast parser
// takes them as they are: the value read_record_text writes out, without
// making its text. None for a missing file and for bytes the fast parser
// refuses (read_record_text reads those, with its checks and messages).
Result<std::optional<ParsedJson>> parse_record_file(const std::filesystem::path& path);

}  // namespace tessaline::storage
