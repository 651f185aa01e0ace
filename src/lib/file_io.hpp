#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/result.hpp"

namespace tessaline {

// The operating system's text for an error code.
std::string os_error_text(const std::error_code& ec);
std::string os_error_text(int errno_value);

enum class FileState { Missing, Present };

// Queries `path` (following links). Only a file that does not exist is
// Missing; any other failure to query it is an error.
Result<FileState, std::error_code> query_file(const std::filesystem::path& path);

// Removes a file (never a folder). A missing file is success.
Result<void, std::error_code> remove_file_if_present(const std::filesystem::path& path);

// Reads the whole file.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

// Writes `bytes` to `path`, creating or truncating it, and flushes it to disk.
Result<void, std::error_code> write_file_durably(const std::filesystem::path& path, std::string_view bytes);

// The messages of the three steps of an atomic replacement; each is
// followed by the operating system's text.
struct AtomicWriteMessages {
  const char* write_temporary;  // writing and flushing the temporary file
  const char* replace;          // the old target stands in the way (a folder, say)
  const char* finalize;         // the rename itself, or flushing the folder
};

// The messages of JSON files in the user's tree (records and layout.json).
inline constexpr AtomicWriteMessages kJsonWriteMessages{
    "Failed to write temporary file: ", "Failed to replace file: ", "Failed to finalize write: "};

// Replaces `target` with `bytes`: the bytes go to `target` + ".tmp", are
// flushed to disk, the temporary file is renamed over the target (the old
// file stays in place until the rename swaps it) and the folder is flushed.
// At every moment either the old or the new content stands at `target`.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteMessages& messages);

// The temporary file beside `target` ("x.json" -> "x.json.tmp").
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

}  // namespace tessaline
