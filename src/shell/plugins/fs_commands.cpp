/*
 * Writes a whole text file with plain POSIX calls, after the scope check and before any file is
 * touched.
 */
#include "shell/plugins/fs_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaline::shell {

Result<void> write_text_file(const PathScope& scope, const std::string& path, const std::string& contents) {
  if (path.empty() || path.find('\0') != std::string::npos || !scope.allows(path))
    return fail("forbidden path: " + path);
  // O_NOFOLLOW makes a link as last component fail here as an open error. The mode counts only for
  // a new file and is narrowed by the umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("failed to open file at path: " + path + " with error: " + std::strerror(errno));
  const char* p = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may overwrite errno.
      int err = errno;
      ::close(fd);
      return fail("failed to write file at path: " + path + " with error: " + std::strerror(err));
    }
    // A write may take only part of the data, so the loop goes on from the first unwritten byte.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail("failed to write file at path: " + path + " with error: " + std::strerror(errno));
  return {};
}

}  // namespace tessaline::shell
