#pragma once
// An exclusive advisory lock (flock) on a lock file, shared by every process
// of the program, for read-change-write updates of one file: two processes
// (the window and tessaline-invoke, say) never interleave such updates. The
// in-process locks still order the threads of one process.
#include <filesystem>
#include <system_error>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tessaline {

class FileLock {
 public:
  // Creates the lock file when missing (never through a link) and waits for
  // the lock. The file stays in place: removing it would let two holders in.
  static Result<FileLock, std::error_code> acquire(const std::filesystem::path& lock_file);

  // The lock is released when the descriptor closes.
 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// The lock file kept beside `data`: "<name>.lock".
std::filesystem::path lock_file_for(const std::filesystem::path& data);

}  // namespace tessaline
