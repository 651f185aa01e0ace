#pragma once
// Folder creation and file removal for the upload commands, with the
// system's error text as the error (whole-file reads and writes are in
// lib/file_io.hpp).
#include <string>

#include "lib/json_read.hpp"
#include "lib/result.hpp"

namespace tessaline::backend {

// Creates the folder and its missing parents; an existing folder is fine.
Result<void> create_folders(const std::string& path);
// Removes a file (not a folder); a missing file is an error.
Result<void> remove_file(const std::string& path);

// The text a file step reports when it cannot complete at all (it threw).
inline constexpr const char* kBackgroundTaskFailed = "background task failed";

// Runs one file step of a blocking job; an exception becomes
// "background task failed" instead of taking the whole job down.
template <class F>
auto file_step(F&& step) -> decltype(step()) {
  try {
    return step();
  } catch (...) {
    return fail(kBackgroundTaskFailed);
  }
}

}  // namespace tessaline::backend
