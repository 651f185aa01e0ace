#pragma once
// Record files: compact JSON written atomically, read whole.
#include <filesystem>
#include <optional>

#include "lib/result.hpp"
#include "storage/record_value.hpp"

namespace tessaline {

// Serialises compactly and replaces `target` atomically through "<name>.json.tmp".
Status write_json_atomic(const std::filesystem::path& target, const RecordValue& value);

// No value for a missing file or one holding only white space. Any other
// failure to query or read the file is an error, never "no value".
Result<std::optional<RecordValue>> read_json_file(const std::filesystem::path& path);

// Parses one JSON text with white space around it allowed; the error is the
// parser's description.
Result<RecordValue> parse_record_text(const std::string& text);

}  // namespace tessaline
