/*
 * Waits in flock on a separate lock file, whose descriptor the returned FileLock then owns.
 */
#include "lib/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

namespace tessaline {

Result<FileLock, std::error_code> FileLock::acquire(const std::filesystem::path& lock_file) {
  UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return Unexpected<std::error_code>{std::error_code(errno, std::generic_category())};
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Unexpected<std::error_code>{std::error_code(errno, std::generic_category())};
  }
  return FileLock(std::move(fd));
}

// data.json gives data.json.lock; a lock on data.json itself would stay with the old inode after a
// rename replaced it.
std::filesystem::path lock_file_for(const std::filesystem::path& data) {
  std::filesystem::path lock = data;
  lock += ".lock";
  return lock;
}

}  // namespace tessaline
