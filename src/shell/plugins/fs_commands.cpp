#include "shell/plugins/fs_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaline::shell {

Status write_text_file(const FsScope& scope, const std::string& path, const std::string& contents) {
  TL_TRY(auto resolved, scope.admit(path));
  int fd = ::open(resolved.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("failed to open file at path: " + path + " with error: " + std::strerror(errno));
  const char* p = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return fail("failed to write file at path: " + path + " with error: " + std::strerror(err));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail("failed to write file at path: " + path + " with error: " + std::strerror(errno));
  return {};
}

}  // namespace tessaline::shell
