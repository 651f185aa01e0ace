#pragma once
// Record files: compact JSON written atomically, read whole.
#include <filesystem>
#include <optional>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace tessaline::storage {

// Serialises compactly, members in byte order, and replaces `target`
// atomically through a temporary file of its own ("<name>.json.<hex>.tmp").
Result<void> write_json_atomic(const std::filesystem::path& target, const Json& value);

// No value for a missing file or one holding only white space. Any other
// failure to query or read the file is an error, never "no value". Members
// of the value come back in byte order.
Result<std::optional<Json>> read_json_file(const std::filesystem::path& path);

}  // namespace tessaline::storage
